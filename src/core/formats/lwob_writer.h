// The LWOB writer: the bytes of an object made from a mesh, and the
// big-endian IFF pieces it is made of (also used to make damaged files on
// purpose in tests).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/base/vec3f.h"
#include "core/mesh/polygon_mesh.h"

void PutU16(std::vector<uint8_t>& out, uint32_t v);
void PutU32(std::vector<uint8_t>& out, uint32_t v);
// A name with its NUL, padded to an even length.
void PutName(std::vector<uint8_t>& out, const char* name);
// Points as big-endian IEEE floats, x y z each.
void PutPoints(std::vector<uint8_t>& out, const Vec3f* points, size_t count);
// ID, size and data, with a pad byte after odd-sized data.
void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data);

// The bytes of an LWOB object: FORM LWOB with PNTS, SRFS, POLS and one SURF
// (colour and diffuse) per surface, every chunk even-sized.
std::vector<uint8_t> FormatLwobObject(const PolygonMesh& mesh);
