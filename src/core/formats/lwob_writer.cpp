/*
 * Turns a mesh into the bytes of an LWOB file. The Put helpers append big-endian numbers,
 * even-padded names and chunks to a byte vector. FormatLwobObject composes these into a FORM of
 * type LWOB, with its chunks in the order PNTS, SRFS, POLS and then one SURF per surface.
 */
#include "core/formats/lwob_writer.h"

#include <cstring>

// Only the low 16 bits of v are kept, high byte first: 0x1234 gives 12 34.
void PutU16(std::vector<uint8_t>& out, uint32_t v)
{
    out.push_back((uint8_t)(v >> 8));
    out.push_back((uint8_t)v);
}

void PutU32(std::vector<uint8_t>& out, uint32_t v)
{
    PutU16(out, v >> 16);
    PutU16(out, v & 0xffff);
}

// The length is counted from start, so padding holds wherever the name lands. "Skin" is 5 bytes
// with its NUL, so one zero is added to make 6.
void PutName(std::vector<uint8_t>& out, const char* name)
{
    const size_t start = out.size();
    out.insert(out.end(), name, name + strlen(name) + 1);
    if ((out.size() - start) & 1) out.push_back(0);
}

void PutPoints(std::vector<uint8_t>& out, const Vec3f* points, size_t count)
{
    out.reserve(out.size() + count * 12);
    for (size_t i = 0; i < count; i++)
        for (float f : {points[i].x, points[i].y, points[i].z}) {
            uint32_t bits;
            // Copies the float's bit pattern into an integer without aliasing, so the exact IEEE
            // bits are written.
            memcpy(&bits, &f, 4);
            PutU32(out, bits);
        }
}

void PutChunk(std::vector<uint8_t>& out, const char* id, const std::vector<uint8_t>& data)
{
    out.insert(out.end(), id, id + 4);
    // The size is that of the data alone; the pad byte added below is not counted in it.
    PutU32(out, (uint32_t)data.size());
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

std::vector<uint8_t> FormatLwobObject(const PolygonMesh& mesh)
{
    std::vector<uint8_t> body, data;
    PutPoints(data, mesh.points.data(), mesh.points.size());
    PutChunk(body, "PNTS", data);
    data.clear();
    for (const MeshSurface& s : mesh.surfaces) PutName(data, s.name);
    PutChunk(body, "SRFS", data);
    data.clear();
    // polygonStart has one entry more than there are polygons. Writing the test as f + 1 < size
    // keeps an empty polygonStart from wrapping the unsigned subtraction. Each polygon is its
    // vertex count, its indices and its surface number, so a triangle 0 1 2 on surface 1 gives 00
    // 03 00 00 00 01 00 02 00 01.
    for (size_t f = 0; f + 1 < mesh.polygonStart.size(); f++) {
        const int32_t s = mesh.polygonStart[f], e = mesh.polygonStart[f + 1];
        PutU16(data, (uint32_t)(e - s));
        for (int32_t k = s; k < e; k++) PutU16(data, mesh.polygonIndices[k]);
        PutU16(data, (uint16_t)mesh.polygonSurface[f]);
    }
    PutChunk(body, "POLS", data);
    for (const MeshSurface& s : mesh.surfaces) {
        data.clear();
        PutName(data, s.name);
        data.insert(data.end(), {'C', 'O', 'L', 'R', 0, 4, s.red, s.green, s.blue, 0});
        data.insert(data.end(), {'D', 'I', 'F', 'F', 0, 2, 0x00, 0xE6});   // 0.9 in 1/256ths
        PutChunk(body, "SURF", data);
    }
    std::vector<uint8_t> out = {'F', 'O', 'R', 'M'};
    // The FORM size also counts the four bytes of the LWOB type ID written just after it.
    PutU32(out, (uint32_t)(body.size() + 4));
    out.insert(out.end(), {'L', 'W', 'O', 'B'});
    out.insert(out.end(), body.begin(), body.end());
    return out;
}
