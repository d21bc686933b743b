// The arithmetic of sculpting: the soft circle selection, the four brushes
// and the smoothed copy, on the display slot of the mesh store. No drawing:
// window/steps/deform_tools.h runs these from the mouse and redraws.
//
// A stroke works on the selected vertices only (those whose selectionWeight
// is not 0 when it begins), so its cost follows the selection, not the head:
// the smoothed copy and the normals it needs are computed for that region
// and the few rings of faces around it.
#pragma once

#include <cstdint>

#include "core/base/vec3f.h"

// Radio states of the TOOL menu; exactly one is 1 (Translate at start).
extern int32_t ToolTranslate;
extern int32_t ToolInflate;
extern int32_t ToolToNeutral;
extern int32_t ToolSharpenSmooth;

// The vertex nearest the centre of the last circle; -1 until the first one.
extern int32_t AnchorVertex;

// Start: Translate chosen, no anchor, no stroke open.
void ResetSculpt();

// The view rectangle in OverlayUnits that the circle and the drags are
// measured against.
constexpr float SculptViewLeft = 97, SculptViewWidth = 653, SculptViewBottom = 253, SculptViewHeight = 702;

// Weight given to the vertices of a face that touches the selection: they
// count as selected but barely move.
constexpr float SpreadWeight = 0.00000001f;

// 1 - (cos(3.14159 t) + 1) / 2: 0 at t = 0, 1 at t = 1, smooth at both ends.
float Falloff(float t);

// The point transform of a 4x4 matrix held as the view keeps it (element k
// of OpenGL's column-major sixteen at [k / 4][k % 4]).
Vec3f TransformPoint(const float m[4][4], Vec3f p);

// Selects from the circle SelectCentre / SelectRadius (view_state.h): the
// editable, front-facing vertex nearest the centre on the screen becomes
// AnchorVertex, and every editable vertex within the circle's radius (in
// model units) of it gets the weight Falloff(1 - distance / radius); the
// zero-weight vertices of faces that touch a weighted one get SpreadWeight.
// A circle that holds no vertex on the screen clears every weight. Uses the
// view matrix of the last draw and vertexNormals to tell which way a vertex
// faces.
void ApplySelection();

// ---- Strokes

// Begins a stroke with the tool checked in the TOOL menu: editStart and
// undoCopy become the display slot, the selected vertices and their weights
// are taken, their normals are brought up to date and editSmoothed is filled
// for them (SmoothCopy(5)). A stroke still open is ended first.
void BeginStroke();
// The display slot of the stroke for a drag of (dx, dy) OverlayUnits from
// the press point, always from editStart: a stroke does not accumulate.
// Writes only the selected vertices; those of locked or hidden surfaces keep
// their start. Does nothing without an open stroke.
void ApplyTool(int32_t dx, int32_t dy);
// Ends the open stroke (if any): the edit history takes the shape last
// applied, and the normals of the faces it moved are computed again.
void EndStroke();
bool StrokeOpen();
// Drops an open stroke without recording it: the model it worked on is gone.
void ForgetStroke();

// Fills editSmoothed with the shape of the display slot after `iterations`
// passes of face-centroid averaging: each pass moves a vertex to the mean of
// the centroids of the faces that use it (a vertex used twice by a face
// counts twice). vertices/count name the vertices wanted; editSmoothed of
// the others is left as it is, and only the rings of faces the passes reach
// are read. nullptr means every vertex. A vertex that no face uses keeps its
// own position.
void SmoothCopy(int32_t iterations, const int32_t* vertices = nullptr, int32_t count = 0);

// vertexNormals of the listed vertices from the display slot, with the very
// sums ComputeVertexNormals (mesh_store.h) forms, so both give the same bits.
void ComputeNormalsOf(const int32_t* vertices, int32_t count);

// How many vertices the last BeginStroke smoothed (the selection and the
// rings around it) and how many normals the last EndStroke recomputed: what
// a stroke costs, for the benchmarks.
extern int32_t strokeSmoothedVertices;
extern int32_t strokeNormalVertices;
