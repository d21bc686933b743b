// The object loader: the eight operations through which every model and pose
// file is read, and their one implementation, the LWOB reader.
//
// Load reads the whole file into memory once and parses it through a bounded
// cursor: every count and size is checked against the bytes left in its chunk
// and in the file, so a short or lying file is refused, never read past. A
// file cut after the chunks it needs still reads; a point coordinate that is
// an infinity or a NaN is refused. Of two PNTS chunks the first holds the
// points (the one the template writer replaces).
// When Load returns no object, it says why ("not an LWOB object", "file ends
// inside the POLS chunk", or the system's text for a file that cannot be
// opened) so that callers can show "Can't read %s: %s".
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/base/vec3f.h"

enum {
    LwobMaxPoints = 65535,
    LwobMaxPolygons = 65535,
    LwobMaxPolygonVertices = 4000,
    LwobMaxSurfaceName = 83,
};

struct LwobPolygon {
    const uint16_t* indices;   // points into the object's index store
    int32_t vertexCount;
    int32_t surface;           // 1-based as in the file; 0 if the file says 0
};

struct LwobSurface {
    std::string name;           // without its NUL and pad byte
    int32_t bodySize;           // 0 when no SURF chunk has this name
    std::vector<uint8_t> body;  // the SURF data after the padded name
};

struct LwobChunk {
    char id[5];                 // four bytes and a NUL
    uint32_t size;
    uint32_t dataPosition;      // byte position of the data in the file
};

struct LwobObject {
    Vec3f* points;                     // pointCount points, in storage
    int32_t pointCount;
    LwobPolygon* polygons;             // polygonCount polygons, in storage (null when not kept)
    int32_t polygonCount;
    std::vector<LwobSurface> surfaces;
    int32_t surfaceCount;
    uint16_t* indexStore;              // every polygon's indices, end to end, in storage (null when not kept)
    int32_t indexCount;
    int32_t detailPolygonCount;        // detail polygons read and dropped
    std::vector<LwobChunk> chunks;     // the FORM's chunks in file order
    // Where in the file the points were read from (the PNTS data), so that a
    // writer replaces exactly the points the reader read. 0 without points.
    uint32_t pointsPosition = 0;
    uint32_t pointsSize = 0;
    std::unique_ptr<uint8_t[]> fileData;  // the file as read (kept on request; a load of the points
                                          // alone keeps it too, with the points in it)
    size_t fileSize;
    // One block for the points, polygons and indices. Release keeps the last
    // block (and the last file buffer) for the next Load, so that reading 50
    // pose files in a row does not fault in fresh pages for every file.
    std::unique_ptr<uint8_t[]> storage;
    size_t storageSize;
    size_t fileRoom;                   // bytes allocated at fileData
    ~LwobObject();                     // keeps storage and fileData for the next Load
};

// The eight operations. The index of PointAt, PolygonAt and SurfaceAt is
// taken modulo 65536 before it is compared with the count; out of range gives
// nullptr.
LwobObject* LwobLoad(const char* fileName, char* why, size_t whySize);
void LwobRelease(LwobObject* object);
int32_t LwobPointCount(const LwobObject* object);
int32_t LwobPolygonCount(const LwobObject* object);
int32_t LwobSurfaceCount(const LwobObject* object);
const Vec3f* LwobPointAt(const LwobObject* object, int32_t index);
const LwobPolygon* LwobPolygonAt(const LwobObject* object, int32_t index);
const LwobSurface* LwobSurfaceAt(const LwobObject* object, int32_t index);

struct ObjectLoader {
    LwobObject* (*Load)(const char* fileName, char* why, size_t whySize);
    void (*Release)(LwobObject* object);
    int32_t (*PointCount)(const LwobObject* object);
    int32_t (*PolygonCount)(const LwobObject* object);
    int32_t (*SurfaceCount)(const LwobObject* object);
    const Vec3f* (*PointAt)(const LwobObject* object, int32_t index);
    const LwobPolygon* (*PolygonAt)(const LwobObject* object, int32_t index);
    const LwobSurface* (*SurfaceAt)(const LwobObject* object, int32_t index);
};
extern const ObjectLoader objectLoader;

// Load that also keeps the file's bytes in object->fileData (the model
// loader writes them to the template file without reading the file again).
LwobObject* LwobLoadKeepingBytes(const char* fileName, char* why, size_t whySize);

// Load for a caller that uses the points only (a pose file, a summary): the
// polygons are checked as Load checks them, so the same files are refused,
// and counted, but not kept: polygons and indexStore are null and PolygonAt
// gives nullptr. A large head then costs no memory for its polygons.
LwobObject* LwobLoadPoints(const char* fileName, char* why, size_t whySize);

// Parses an LWOB file already in memory. Returns nullptr and writes the
// reason into why (whySize bytes, may be 0) when the bytes are not a usable
// LWOB object. keepPolygons false parses as LwobLoadPoints loads. Used by
// Load, the fuzzer and the tests.
LwobObject* LwobParse(const uint8_t* data, size_t size, char* why, size_t whySize, bool keepPolygons = true);

