#include "formats/template_writer.h"

int32_t WriteLwobFromTemplate(const char*, const char*, int32_t, const Vec3f*) { return 0; }
int WriteFileReplacing(const char*, const void*, size_t) { return 0; }
