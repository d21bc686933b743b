// The LWOB template writer: every model the program writes is a copy of a
// template file (normally the byte copy of the base model) in which only the
// data of the PNTS chunk is replaced by new point positions.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/vec3f.h"

// Writes outputPath as a copy of templatePath with pointCount points in its
// PNTS data (big-endian IEEE floats, x y z per point). Returns pointCount, or
// 0 when nothing was written (a model without points is not written). The
// template is read once and the output goes to a temporary file beside it
// that is renamed into place, so a failed write never leaves a half-written
// file under the output name.
//
// Refusals, each shown with ShowStatusNow and leaving every file untouched:
// "Can't save over base model" when outputPath is the template file under any
// spelling (same device and inode); a template that cannot be read or has no
// PNTS chunk; a template whose PNTS size is not 12 x pointCount (a template
// of another model); an output that cannot be created or written.
int32_t WriteLwobFromTemplate(const char* templatePath, const char* outputPath, int32_t pointCount,
                              const Vec3f* points);

// Writes size bytes to path through a temporary file in the same folder and
// a rename (mode 0666 less the umask). Returns 0 on success, else an errno.
int WriteFileReplacing(const char* path, const void* data, size_t size);
