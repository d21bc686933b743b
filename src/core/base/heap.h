// Process-wide heap policy, set once at the start of main().
#pragma once

// The big blocks of this program (the pose bank of a loaded head, the file
// buffers of the readers, the software renderer's vertex buffers) are
// allocated and freed again for every load and every draw. By default glibc
// hands such blocks back to the kernel at once, so each draw pays for
// faulting in megabytes of fresh zeroed pages; on Mesa's software renderer
// that was two thirds of the time of a filled draw of a large head. Keeping
// freed blocks in the heap makes the next allocation of the same size free.
void KeepLargeBlocksInHeap();
