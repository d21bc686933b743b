// The LWOB template writer: every model the program writes is a copy of a
// template (normally the bytes of the base model) in which only the data of
// the PNTS chunk is replaced by new point positions.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/vec3f.h"

// A template in memory: the whole file and the place of the points the
// reader reads from it. Each write fills the PNTS data anew.
struct LwobTemplate {
    std::vector<uint8_t> bytes;
    size_t pointsPosition = 0;
    uint32_t pointsSize = 0;
    // The file the template was read from (both 0 for one made from bytes):
    // writing over it is refused.
    dev_t device = 0;
    ino_t inode = 0;
};

// Makes a template of the bytes of an LWOB file, which must parse as a model
// with points. Returns false with the reason otherwise.
bool LwobTemplateFromBytes(const uint8_t* data, size_t size, LwobTemplate& lwobTemplate, char* why,
                           size_t whySize);

// Reads the template file at templatePath. Returns false with the reason
// ("no base model loaded" for an empty path, "can't read the template T: ...").
bool ReadLwobTemplate(const char* templatePath, LwobTemplate& lwobTemplate, char* why, size_t whySize);

// Writes outputPath as the template with pointCount points in its PNTS data
// (big-endian IEEE floats, x y z per point). The output goes to a temporary
// file beside it that is renamed into place, so a failed write never leaves
// a half-written file under the output name. Returns pointCount, or 0 when
// nothing was written, with the whole message in why:
// "Can't save over base model" when outputPath is the template's file under
// any spelling (same device and inode); "Can't save OUT: the template holds 8
// points, not 9"; "Can't save OUT: no points to write"; "Can't save OUT:
// Permission denied".
int32_t WriteLwobWithPoints(LwobTemplate& lwobTemplate, const char* outputPath, int32_t pointCount,
                            const Vec3f* points, char* why, size_t whySize);

// ReadLwobTemplate and WriteLwobWithPoints in one, for a single file. A
// template that cannot be read gives "Can't save OUT: reason".
int32_t WriteLwobFromTemplate(const char* templatePath, const char* outputPath, int32_t pointCount,
                              const Vec3f* points, char* why, size_t whySize);
