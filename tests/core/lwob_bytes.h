// Builds small LWOB files in memory for the reader, writer and command tests:
// the LWOB writer's pieces, put together freely so that damaged files can be
// made as easily as whole ones (Chunk never pads; Form takes any type).
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <vector>

#include "core/base/vec3f.h"
#include "core/formats/lwob_writer.h"

using Bytes = std::vector<uint8_t>;

inline Bytes Chunk(const char* id, const Bytes& data)
{
    Bytes b(id, id + 4);
    PutU32(b, (uint32_t)data.size());
    b.insert(b.end(), data.begin(), data.end());
    return b;
}

inline Bytes Form(std::initializer_list<Bytes> chunks, const char* type = "LWOB")
{
    Bytes body(type, type + 4);
    for (const Bytes& c : chunks) body.insert(body.end(), c.begin(), c.end());
    Bytes b{'F', 'O', 'R', 'M'};
    PutU32(b, (uint32_t)body.size());
    b.insert(b.end(), body.begin(), body.end());
    return b;
}

inline Bytes Names(std::initializer_list<std::string> names)
{
    Bytes b;
    for (const std::string& n : names) {
        b.insert(b.end(), n.begin(), n.end());
        b.push_back(0);
        if ((n.size() + 1) % 2) b.push_back(0);
    }
    return b;
}

inline Bytes Points(const std::vector<Vec3f>& points)
{
    Bytes b;
    PutPoints(b, points.data(), points.size());
    return b;
}

inline Bytes Polygon(std::initializer_list<int> indices, int surface)
{
    Bytes b;
    PutU16(b, (uint32_t)indices.size());
    for (int i : indices) PutU16(b, (uint32_t)i);
    PutU16(b, (uint32_t)(uint16_t)(int16_t)surface);
    return b;
}

inline Bytes operator+(Bytes a, const Bytes& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline bool WriteBytes(const std::string& path, const Bytes& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

inline Bytes ReadBytes(const std::string& path)
{
    Bytes b;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return b;
    int c;
    while ((c = fgetc(f)) != EOF) b.push_back((uint8_t)c);
    fclose(f);
    return b;
}

// A fresh empty folder under the system's temporary folder.
inline std::string MakeTempFolder()
{
    char path[] = "/tmp/tavrin-test-XXXXXX";
    const char* made = mkdtemp(path);
    return made ? made : "";
}
