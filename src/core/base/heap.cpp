#include "core/base/heap.h"

#include <malloc.h>

void KeepLargeBlocksInHeap()
{
    // Blocks up to 256 MB come from the heap instead of their own mapping,
    // and up to 512 MB of free space stays at the top of the heap.
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
}
