// The arithmetic of sculpting.
//
// [SECTION] Tool and selection state
// [SECTION] The faces around each vertex
// [SECTION] Circle selection
// [SECTION] Smoothed copy and normals
// [SECTION] Strokes
#include "core/sculpt/sculpt.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "core/sculpt/edit_history.h"

// ---------------------------------------------------------------------------
// [SECTION] Tool and selection state

// Program: the TOOL menu, changed only by its items.
int32_t ToolTranslate = 1;
int32_t ToolInflate = 0;
int32_t ToolToNeutral = 0;
int32_t ToolSharpenSmooth = 0;

// Stroke: the selection, rewritten by every circle, and the figures of the
// last stroke, for the benchmarks. The stroke itself is below.
int32_t AnchorVertex = -1;
int32_t strokeSmoothedVertices = 0;
int32_t strokeNormalVertices = 0;

float Falloff(float t)
{
    return 1.0f - (std::cos(3.14159f * t) + 1.0f) / 2.0f;
}

Vec3f TransformPoint(const float m[4][4], Vec3f p)
{
    return {m[0][0] * p.x + m[1][0] * p.y + m[2][0] * p.z + m[3][0],
            m[0][1] * p.x + m[1][1] * p.y + m[2][1] * p.z + m[3][1],
            m[0][2] * p.x + m[1][2] * p.y + m[2][2] * p.z + m[3][2]};
}

static inline bool VertexEditable(int32_t i)
{
    const int32_t g = vertexGroup[i];
    return g < 0 || g >= MaxGroups || surfaceState[g] == SurfaceEditable;
}

namespace {

// ---------------------------------------------------------------------------
// [SECTION] The faces around each vertex
//
// For each vertex, the faces that use it in face order, a face listed once
// for every time it names the vertex: summing over this list adds the same
// values in the same order as a pass over all faces does, so a sum for one
// vertex has the bits of the whole-mesh sum. Built once per model.

struct FacesAround {
    uint32_t version = 0;
    int32_t vertexCount = -1, faceCount = -1, faceIndexCount = -1;
    std::vector<int32_t> start;      // vertexCount + 1
    std::vector<int32_t> faces;
    // Scratch of the smoothing, sized with the lists.
    std::vector<int32_t> ring;       // per vertex: ring number, -1 = not reached
    std::vector<uint32_t> faceStamp; // per face: pass whose centroid faceCentroid holds
    std::vector<Vec3f> faceCentroid;
    std::vector<Vec3f> workA, workB;
    uint32_t pass = 0;
};

FacesAround around;

void FitFacesAround()
{
    if (around.version == faceListVersion && around.vertexCount == vertexCount && around.faceCount == faceCount &&
        around.faceIndexCount == faceIndexCount)
        return;
    around.version = faceListVersion;
    around.vertexCount = vertexCount;
    around.faceCount = faceCount;
    around.faceIndexCount = faceIndexCount;
    const int32_t V = vertexCount > 0 ? vertexCount : 0;
    around.start.assign((size_t)V + 1, 0);
    for (int32_t f = 0; f < faceCount; f++)
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) {
            const int32_t v = faceIndices[k];
            if (v >= 0 && v < V) around.start[v + 1]++;
        }
    for (int32_t v = 0; v < V; v++) around.start[v + 1] += around.start[v];
    around.faces.assign((size_t)around.start[V], 0);
    std::vector<int32_t> fill(around.start.begin(), around.start.end() - 1);
    for (int32_t f = 0; f < faceCount; f++)
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++) {
            const int32_t v = faceIndices[k];
            if (v >= 0 && v < V) around.faces[fill[v]++] = f;
        }
    around.ring.assign(V, -1);
    around.faceStamp.assign(faceCount > 0 ? faceCount : 0, 0);
    around.faceCentroid.assign(faceCount > 0 ? faceCount : 0, Vec3f{});
    around.workA.assign(V, Vec3f{});
    around.workB.assign(V, Vec3f{});
    around.pass = 0;
}

// Faces of one or two vertices have no plane and add no normal.
inline Vec3f FaceNormal(const Vec3f* pos, int32_t f)
{
    const int32_t s = faceStart[f];
    if (faceEnd[f] - s < 3) return {0, 0, 0};
    const Vec3f p0 = pos[faceIndices[s]], p1 = pos[faceIndices[s + 1]], p2 = pos[faceIndices[s + 2]];
    const Vec3f a{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    const Vec3f b{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

}  // namespace

// ---------------------------------------------------------------------------
// [SECTION] Circle selection

void ApplySelection()
{
    if (vertexCount <= 0) return;
    float* weight = selectionWeight.data();
    // With fewer than two vertices there is no fallback anchor (vertex 1):
    // nothing is selected.
    if (vertexCount < 2) {
        weight[0] = 0.0f;
        return;
    }
    const Vec3f* pos = DisplaySlot();
    const float cx = (SelectCentre[0] - SculptViewLeft) / SculptViewWidth * 2 - 1;
    const float cy = (SelectCentre[1] - SculptViewBottom) / SculptViewHeight * 2 - 1;
    const float R = SelectRadius / SculptViewWidth / viewScale * 2;

    float best = 1000000.0f;
    int32_t anchor = 1;
    Vec3f anchorOnScreen = {0, 0, 0};
    bool found = false;
    for (int32_t i = 0; i < vertexCount; i++) {
        const Vec3f p = pos[i];
        const Vec3f q = TransformPoint(viewMatrix, {(p.x + viewCentre.x) * viewScale, (p.y + viewCentre.y) * viewScale,
                                                    (p.z + viewCentre.z) * viewScale});
        const float d = std::sqrt((q.x - cx) * (q.x - cx) + (q.y - cy) * (q.y - cy));
        if (d < best && TransformPoint(viewMatrix, vertexNormals[i]).z > 0 && VertexEditable(i)) {
            best = d;
            anchor = i;
            anchorOnScreen = q;
            found = true;
        }
    }
    AnchorVertex = anchor;

    // A circle around bare background (the nearest vertex lies outside it)
    // holds nothing: the selection is cleared, which also makes a click of
    // both buttons without a drag a way to deselect.
    const float ax = (anchorOnScreen.x + 1) / 2 * SculptViewWidth + SculptViewLeft;
    const float ay = (anchorOnScreen.y + 1) / 2 * SculptViewHeight + SculptViewBottom;
    const bool inside = found && std::sqrt((ax - SelectCentre[0]) * (ax - SelectCentre[0]) +
                                           (ay - SelectCentre[1]) * (ay - SelectCentre[1])) <= SelectRadius;
    std::memset(weight, 0, sizeof(float) * (size_t)vertexCount);
    if (!inside) return;

    const Vec3f a = pos[anchor];
    for (int32_t i = 0; i < vertexCount; i++) {
        if (!VertexEditable(i)) continue;
        const Vec3f p = pos[i];
        const float d = std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y) + (p.z - a.z) * (p.z - a.z));
        if (d < R) weight[i] = Falloff(1 - d / R);
    }
    // The spread reads the circle's weights only, so it does not cascade:
    // a face is spread over when one of its vertices had a weight before.
    std::vector<uint8_t> circled((size_t)vertexCount);
    for (int32_t i = 0; i < vertexCount; i++) circled[i] = weight[i] != 0.0f;
    for (int32_t f = 0; f < faceCount; f++) {
        bool touches = false;
        for (int32_t k = faceStart[f]; k < faceEnd[f] && !touches; k++) touches = circled[faceIndices[k]];
        if (!touches) continue;
        for (int32_t k = faceStart[f]; k < faceEnd[f]; k++)
            if (weight[faceIndices[k]] == 0.0f) weight[faceIndices[k]] = SpreadWeight;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Smoothed copy and normals

void SmoothCopy(int32_t iterations, const int32_t* vertices, int32_t count)
{
    if (vertexCount <= 0) return;
    FitFacesAround();
    const int32_t* start = around.start.data();
    const int32_t* facesOf = around.faces.data();
    int32_t* ring = around.ring.data();
    if (iterations < 0) iterations = 0;

    // The vertices a pass must compute, ring by ring: the wanted ones first,
    // then each ring the vertices that share a face with the ring before.
    // Pass j (of n) computes rings 0 .. n - j from the values of the rings
    // one further out.
    static std::vector<int32_t> order;   // the vertices in ring order
    static std::vector<int32_t> ringEnd; // order[0 .. ringEnd[k]) are rings 0..k
    order.clear();
    ringEnd.clear();
    if (!vertices) {
        for (int32_t v = 0; v < vertexCount; v++) order.push_back(v);
        for (int32_t k = 0; k <= iterations; k++) ringEnd.push_back(vertexCount);
    } else {
        for (int32_t n = 0; n < count; n++) {
            const int32_t v = vertices[n];
            if (v < 0 || v >= vertexCount || ring[v] >= 0) continue;
            ring[v] = 0;
            order.push_back(v);
        }
        ringEnd.push_back((int32_t)order.size());
        for (int32_t k = 1, from = 0; k <= iterations; k++) {
            const int32_t to = (int32_t)order.size();
            for (int32_t n = from; n < to; n++)
                for (int32_t e = start[order[n]]; e < start[order[n] + 1]; e++) {
                    const int32_t f = facesOf[e];
                    for (int32_t m = faceStart[f]; m < faceEnd[f]; m++) {
                        const int32_t u = faceIndices[m];
                        if (ring[u] < 0) {
                            ring[u] = k;
                            order.push_back(u);
                        }
                    }
                }
            ringEnd.push_back((int32_t)order.size());
            from = to;
        }
        for (int32_t v : order) ring[v] = -1;
    }

    Vec3f* prev = around.workA.data();
    Vec3f* next = around.workB.data();
    const Vec3f* pos = DisplaySlot();
    for (int32_t v : order) prev[v] = pos[v];
    for (int32_t pass = 1; pass <= iterations; pass++) {
        const uint32_t stamp = ++around.pass;
        if (stamp == 0) {
            // The stamps went round: none may look current.
            std::fill(around.faceStamp.begin(), around.faceStamp.end(), 0);
            around.pass = 1;
        }
        const int32_t upTo = ringEnd[iterations - pass];
        for (int32_t n = 0; n < upTo; n++) {
            const int32_t v = order[n];
            if (start[v] == start[v + 1]) {
                next[v] = prev[v];
                continue;
            }
            Vec3f sum = {0, 0, 0};
            int32_t used = 0;
            for (int32_t e = start[v]; e < start[v + 1]; e++) {
                const int32_t f = facesOf[e];
                if (around.faceStamp[f] != around.pass) {
                    Vec3f c = {0, 0, 0};
                    for (int32_t m = faceStart[f]; m < faceEnd[f]; m++) {
                        const Vec3f w = prev[faceIndices[m]];
                        c.x += w.x; c.y += w.y; c.z += w.z;
                    }
                    const float size = (float)(faceEnd[f] - faceStart[f]);
                    around.faceCentroid[f] = {c.x / size, c.y / size, c.z / size};
                    around.faceStamp[f] = around.pass;
                }
                const Vec3f c = around.faceCentroid[f];
                sum.x += c.x; sum.y += c.y; sum.z += c.z;
                used++;
            }
            next[v] = {sum.x / (float)used, sum.y / (float)used, sum.z / (float)used};
        }
        std::swap(prev, next);
    }
    const int32_t wanted = ringEnd[0];
    for (int32_t n = 0; n < wanted; n++) editSmoothed[order[n]] = prev[order[n]];
    strokeSmoothedVertices = (int32_t)order.size();
}

void ComputeNormalsOf(const int32_t* vertices, int32_t count)
{
    if (vertexCount <= 0) return;
    FitFacesAround();
    const Vec3f* pos = DisplaySlot();
    for (int32_t n = 0; n < count; n++) {
        const int32_t v = vertices[n];
        if (v < 0 || v >= vertexCount) continue;
        Vec3f s = {0, 0, 0};
        for (int32_t e = around.start[v]; e < around.start[v + 1]; e++) {
            const Vec3f fn = FaceNormal(pos, around.faces[e]);
            s.x += fn.x; s.y += fn.y; s.z += fn.z;
        }
        const float len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
        if (len > 0.0f) { s.x /= len; s.y /= len; s.z /= len; }
        vertexNormals[v] = s;
    }
}

// ---------------------------------------------------------------------------
// [SECTION] Strokes
//
// The stroke keeps its own copy of what ApplyTool reads per vertex (weights,
// normals, which vertices may move) and of what it last wrote, so that a
// stroke cut short (the other button pressed, playback started) is still
// recorded as the shape it showed, whatever happened to the display since.

namespace {

enum StrokeTool { StrokeTranslate, StrokeInflate, StrokeToNeutral, StrokeSharpenSmooth };

struct Stroke {
    int32_t open = 0;
    int32_t vertexCount = 0;        // the model the region indexes
    uint32_t faceListVersion = 0;
    int32_t tool = StrokeTranslate;
    std::vector<int32_t> region;
    std::vector<float> weight;
    std::vector<uint8_t> editable;
    std::vector<Vec3f> normal;
    std::vector<Vec3f> last;
};

Stroke stroke;

const char* ToolName(int32_t tool)
{
    switch (tool) {
    case StrokeInflate: return "Inflate";
    case StrokeToNeutral: return "To Neutral";
    case StrokeSharpenSmooth: return "sharpen/smooth";
    default: return "Translate";
    }
}

}  // namespace

bool StrokeOpen() { return stroke.open == 1; }

void ForgetStroke() { stroke.open = 0; }

static bool StrokeFitsModel()
{
    return stroke.vertexCount == vertexCount && stroke.faceListVersion == faceListVersion;
}

void BeginStroke()
{
    EndStroke();
    if (vertexCount <= 0) return;
    // Whatever changed the shown head since the history last looked is
    // recorded before the stroke, so the stroke's own undo returns exactly
    // to the shape it began from.
    NoteShownShape();
    const size_t bytes = sizeof(Vec3f) * (size_t)vertexCount;
    std::memcpy(editStart.data(), DisplaySlot(), bytes);
    std::memcpy(undoCopy.data(), DisplaySlot(), bytes);

    stroke.tool = ToolInflate == 1       ? StrokeInflate
                  : ToolToNeutral == 1   ? StrokeToNeutral
                  : ToolSharpenSmooth == 1 ? StrokeSharpenSmooth
                                         : StrokeTranslate;
    stroke.region.clear();
    stroke.weight.clear();
    stroke.editable.clear();
    for (int32_t i = 0; i < vertexCount; i++)
        if (selectionWeight[i] != 0.0f) {
            stroke.region.push_back(i);
            stroke.weight.push_back(selectionWeight[i]);
            stroke.editable.push_back(VertexEditable(i) ? 1 : 0);
        }
    const int32_t n = (int32_t)stroke.region.size();
    // Inflate pushes along the normals of the shape the stroke starts from.
    ComputeNormalsOf(stroke.region.data(), n);
    stroke.normal.resize(n);
    stroke.last.resize(n);
    for (int32_t k = 0; k < n; k++) {
        stroke.normal[k] = vertexNormals[stroke.region[k]];
        stroke.last[k] = editStart[stroke.region[k]];
    }
    SmoothCopy(5, stroke.region.data(), n);
    stroke.vertexCount = vertexCount;
    stroke.faceListVersion = faceListVersion;
    stroke.open = 1;
}

void ApplyTool(int32_t dx, int32_t dy)
{
    if (!stroke.open || !StrokeFitsModel()) return;
    Vec3f* display = DisplaySlot();
    const Vec3f* start = editStart.data();
    const int32_t n = (int32_t)stroke.region.size();
    const float L = std::sqrt(boundsMin.x * boundsMin.x + boundsMin.y * boundsMin.y + boundsMin.z * boundsMin.z);
    const Vec3f T = TransformPoint(viewInverse, {(float)dx / SculptViewWidth * 2 / viewScale,
                                                 (float)dy / SculptViewHeight * 2 / viewScale, 0});
    float s = 0;
    switch (stroke.tool) {
    case StrokeSharpenSmooth: s = std::clamp((float)dx / SculptViewWidth, -0.5f, 0.5f) * 2; break;
    case StrokeToNeutral: s = std::clamp((float)dx / SculptViewWidth, 0.0f, 0.25f) * 4; break;
    case StrokeInflate: s = (float)dx / SculptViewWidth * 0.1f * L; break;
    default: break;
    }
    for (int32_t k = 0; k < n; k++) {
        const int32_t i = stroke.region[k];
        const Vec3f e = start[i];
        Vec3f out = e;
        if (stroke.editable[k]) {
            Vec3f o;
            switch (stroke.tool) {
            case StrokeSharpenSmooth: {
                const Vec3f m = editSmoothed[i];
                o = {(m.x - e.x) * s, (m.y - e.y) * s, (m.z - e.z) * s};
                break;
            }
            case StrokeToNeutral: {
                const Vec3f m = neutral[i];
                o = {(m.x - e.x) * s, (m.y - e.y) * s, (m.z - e.z) * s};
                break;
            }
            case StrokeInflate: {
                const Vec3f m = stroke.normal[k];
                o = {m.x * s, m.y * s, m.z * s};
                break;
            }
            default: o = T; break;
            }
            const float w = stroke.weight[k];
            out = {e.x + w * o.x, e.y + w * o.y, e.z + w * o.z};
        }
        display[i] = out;
        stroke.last[k] = out;
    }
}

void EndStroke()
{
    if (!stroke.open) return;
    stroke.open = 0;
    if (!StrokeFitsModel()) return;
    RecordStroke(ToolName(stroke.tool), stroke.region.data(), stroke.last.data(), (int32_t)stroke.region.size());
    // The normals of every vertex of a face that a moved vertex belongs to.
    FitFacesAround();
    static std::vector<int32_t> touched;
    touched.clear();
    int32_t* mark = around.ring.data();
    for (int32_t i : stroke.region)
        for (int32_t e = around.start[i]; e < around.start[i + 1]; e++) {
            const int32_t f = around.faces[e];
            for (int32_t m = faceStart[f]; m < faceEnd[f]; m++) {
                const int32_t u = faceIndices[m];
                if (mark[u] < 0) {
                    mark[u] = 0;
                    touched.push_back(u);
                }
            }
        }
    for (int32_t u : touched) mark[u] = -1;
    ComputeNormalsOf(touched.data(), (int32_t)touched.size());
    strokeNormalVertices = (int32_t)touched.size();
}

void ResetSculpt()
{
    ToolTranslate = 1;
    ToolInflate = ToolToNeutral = ToolSharpenSmooth = 0;
    AnchorVertex = -1;
    strokeSmoothedVertices = strokeNormalVertices = 0;
    ForgetStroke();
}
