// Any bytes through the LWOB reader: every query of the object loader, then
// the model loader into the mesh store and one frame evaluation.
#include <cstring>
#include <string>

#include "core/anim/evaluate.h"
#include "core/anim/phoneme_tracks.h"
#include "core/base/reasons.h"
#include "core/formats/lwob_reader.h"
#include "core/formats/model_commands.h"
#include "fuzz_support.h"
#include "core/mesh/mesh_store.h"

static std::string templateFolder;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    templateFolder = std::string(FuzzSetUp()) + "/tavrin";
    AllocateMeshStore(1000, 1000);
    ClearPhonemes();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FuzzFile file("lwob");
    char why[200];
    LwobObject* object = LwobParse(data, size, why, sizeof why);
    // Keeping no polygons refuses the same bytes for the same reason, and
    // reads the same object otherwise.
    char shapeWhy[200];
    LwobObject* shape = LwobParse(data, size, shapeWhy, sizeof shapeWhy, false);
    if (!object != !shape || strcmp(why, shapeWhy) != 0) abort();
    if (shape) {
        if (shape->pointCount != object->pointCount || shape->polygonCount != object->polygonCount ||
            shape->indexCount != object->indexCount || shape->detailPolygonCount != object->detailPolygonCount ||
            shape->surfaceCount != object->surfaceCount || shape->chunks.size() != object->chunks.size() ||
            (object->pointCount > 0 &&
             memcmp(shape->points, object->points, sizeof(Vec3f) * (size_t)object->pointCount) != 0) ||
            LwobPolygonAt(shape, 0) != nullptr)
            abort();
        LwobRelease(shape);
    }
    if (!object) {
        if (!why[0]) abort();   // a refusal always says why
        // The model loader refuses the same bytes through the same parser:
        // once in a while is enough to keep that path covered.
        if (size % 64 == 0 && LoadModel(file.Fill(data, size), templateFolder.c_str(), why, sizeof why) != 0) abort();
        return 0;
    } else {
        const int32_t points = LwobPointCount(object);
        const int32_t polygons = LwobPolygonCount(object);
        const int32_t surfaces = LwobSurfaceCount(object);
        if (points < 0 || points > LwobMaxPoints || polygons < 0 || surfaces < 0) abort();
        volatile float sink = 0;
        for (int32_t i = 0; i < points; i++) sink = sink + LwobPointAt(object, i)->x;
        for (int32_t i = 0; i < polygons; i++) {
            const LwobPolygon* p = LwobPolygonAt(object, i);
            for (int32_t k = 0; k < p->vertexCount; k++)
                if (p->indices[k] >= points) abort();   // the reader refuses such files
        }
        for (int32_t i = 0; i < surfaces; i++) sink = sink + (float)LwobSurfaceAt(object, i)->bodySize;
        // Out-of-range queries answer nothing; 65536 wraps to 0.
        if (LwobPointAt(object, points) && points < 65536) abort();
        if (points > 0 && LwobPointAt(object, 65536) != LwobPointAt(object, 0)) abort();
        LwobPolygonAt(object, polygons);
        LwobSurfaceAt(object, surfaces);
        LwobRelease(object);
    }

    // The same bytes as a base model, then as a same-size shape, then a frame.
    char reason[ReasonSize];
    LoadModel(file.Fill(data, size), templateFolder.c_str(), reason, sizeof reason);
    LoadModel(file.path.c_str(), nullptr, reason, sizeof reason);
    BuildEdgeList();
    EvaluateFrame(1);
    return 0;
}
