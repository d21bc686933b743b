// The 3D view: the head drawn in the view rectangle at the left of the
// window, filled and lit or as a thinned wireframe, under a fixed orthographic
// projection.
//
// A vertex p is drawn at (p + viewCentre) * viewScale under the rotation
// Rx(pitch) Ry(yaw) Rz(roll). The rotation is the model-view matrix the edit
// tools read back; the scale and the translation are multiplied onto it only
// while the mesh is drawn, so the vertex arrays point straight at the display
// slot and the normals array, and nothing is copied per vertex.
#include "window/view/view.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "core/base/modes.h"
#include "core/mesh/mesh_store.h"
#include "core/mesh/view_state.h"
#include "window/draw/buffers.h"
#include "window/draw/primitives.h"
#include "window/platform/platform.h"

#ifndef GL_RESCALE_NORMAL
#define GL_RESCALE_NORMAL 0x803A
#endif

// ---------------------------------------------------------------------------
// Per-draw scratch: grown when a larger model needs it, never shrunk, so a
// draw allocates nothing once the first one has run.

static std::vector<GLuint> whiteTriangles;   // fans of white faces
static std::vector<GLuint> tealTriangles;    // fans of locked faces
struct TintVertex { Vec3f position; Vec3f normal; uint8_t colour[4]; };
static std::vector<TintVertex> tintTriangles;   // tinted faces, one colour each
struct LineVertex { Vec3f position; uint8_t colour[4]; };
static std::vector<LineVertex> lineVertices;

// Surface state of a face; an index outside the table counts as editable.
static inline int32_t FaceState(int32_t f)
{
    const int32_t s = faceSurface[f];
    return s >= 0 && s < MaxGroups ? surfaceState[s] : SurfaceEditable;
}

static inline bool Playing()
{
    return AppMode == ModePlayForward || AppMode == ModePlayBackward;
}

// Appends the fan (v0, vk, vk+1) of face f: the triangles OpenGL draws for a
// convex polygon.
// The triangles of face f's fan that keep(a, b, c) accepts, as index triples.
template <typename Keep>
static void AppendFanWhere(std::vector<GLuint>& out, int32_t f, Keep keep)
{
    const int32_t* v = faceIndices.data() + faceStart[f];
    const int32_t n = faceEnd[f] - faceStart[f];
    for (int32_t k = 1; k + 1 < n; k++) {
        if (!keep(v[0], v[k], v[k + 1]))
            continue;
        out.push_back((GLuint)v[0]);
        out.push_back((GLuint)v[k]);
        out.push_back((GLuint)v[k + 1]);
    }
}

static void AppendFan(std::vector<GLuint>& out, int32_t f)
{
    AppendFanWhere(out, f, [](int32_t, int32_t, int32_t) { return true; });
}

// Back faces of the filled pass are culled before they reach OpenGL: the
// software renderer spends most of a frame transforming and lighting
// vertices, and half of a closed head faces away. The test is the one OpenGL
// makes (a triangle is kept when its corners turn counter-clockwise on the
// screen), done on the eye-space x and y of the rotation, which the
// orthographic projection and the positive scale only stretch.
static std::vector<float> eyeXY;

static void ComputeEyeXY()
{
    float m[4][4];
    ReadModelview(m);   // m[column][row]
    eyeXY.resize((size_t)vertexCount * 2);
    const Vec3f* p = DisplaySlot();
    for (int32_t i = 0; i < vertexCount; i++) {
        eyeXY[2 * i] = m[0][0] * p[i].x + m[1][0] * p[i].y + m[2][0] * p[i].z;
        eyeXY[2 * i + 1] = m[0][1] * p[i].x + m[1][1] * p[i].y + m[2][1] * p[i].z;
    }
}

static inline bool FacesViewer(int32_t a, int32_t b, int32_t c)
{
    const float* e = eyeXY.data();
    const float abx = e[2 * b] - e[2 * a], aby = e[2 * b + 1] - e[2 * a + 1];
    const float acx = e[2 * c] - e[2 * a], acy = e[2 * c + 1] - e[2 * a + 1];
    return abx * acy - acx * aby > 0.0f;
}

static void AppendFrontFan(std::vector<GLuint>& out, int32_t f)
{
    AppendFanWhere(out, f, FacesViewer);
}

static void AppendTintedFan(int32_t f, const uint8_t colour[3])
{
    const int32_t* v = faceIndices.data() + faceStart[f];
    const int32_t n = faceEnd[f] - faceStart[f];
    const Vec3f* p = DisplaySlot();
    for (int32_t k = 1; k + 1 < n; k++) {
        if (!FacesViewer(v[0], v[k], v[k + 1]))
            continue;
        for (int32_t c : {v[0], v[k], v[k + 1]})
            tintTriangles.push_back({p[c], vertexNormals[c], {colour[0], colour[1], colour[2], 255}});
    }
}

static void MarkFaceDrawn(int32_t f)
{
    for (int32_t i = faceStart[f]; i < faceEnd[f]; i++)
        vertexDrawn[faceIndices[i]] = 1;
}

static void LoadViewRotation()
{
    ModelviewMode(0);
    glLoadIdentity();
    Rotate(viewPitch, 'x');
    Rotate(viewYaw, 'y');
    Rotate(viewRoll, 'z');
}

// Scale and translation of the model onto the view, on top of the rotation.
static void PushModelTransform()
{
    glPushMatrix();
    glScalef(viewScale, viewScale, viewScale);
    glTranslatef(viewCentre.x, viewCentre.y, viewCentre.z);
}

static void ClearView()
{
    DrawToBack();
    SetColour(100, 100, 102);
    SetDepthTest(0);
    ClearColourBuffer();
}

// Lighting, depth and (optionally) culling for the filled faces. The normals
// are unit vectors; the uniform scale of the model transform is undone for
// them by GL_RESCALE_NORMAL so the shading matches a rotation-only matrix.
static void BeginSolid(bool cull)
{
    SetDither(1);
    LightingOn();
    SetDepthTest(1);
    ClearDepthBuffer();
    if (cull)
        glEnable(GL_CULL_FACE);
    glEnable(GL_RESCALE_NORMAL);
}

static void EndSolid()
{
    glDisable(GL_RESCALE_NORMAL);
    SetDepthTest(0);
    glDisable(GL_CULL_FACE);
}

// Draws index lists over the display slot and its normals.
static void DrawIndexedFaces(const std::vector<GLuint>& triangles)
{
    if (triangles.empty())
        return;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(Vec3f), DisplaySlot());
    glNormalPointer(GL_FLOAT, sizeof(Vec3f), vertexNormals.data());
    glDrawElements(GL_TRIANGLES, (GLsizei)triangles.size(), GL_UNSIGNED_INT, triangles.data());
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

// ---------------------------------------------------------------------------

void SetupView()
{
    SetViewRegion(ViewX0, ViewX1, ViewY0, ViewY1);
    SetOrthoProjection(-1, 1, -1, 1, -2, 2);
    circlePending = 1;
}

static void SolidPass()
{
    BeginSolid(true);
    if (!Playing())
        ComputeVertexNormals();
    // The selection's tint belongs to sculpting, not to the animation a
    // preview captures.
    const bool tint = !Playing() && !IsPreviewMode(AppMode);
    ComputeEyeXY();
    whiteTriangles.clear();
    tealTriangles.clear();
    tintTriangles.clear();
    for (int32_t f = 0; f < faceCount; f++) {
        const int32_t state = FaceState(f);
        if (state == SurfaceHidden)
            continue;
        MarkFaceDrawn(f);
        if (state == SurfaceLocked) {
            AppendFrontFan(tealTriangles, f);
            continue;
        }
        const float w = faceEnd[f] > faceStart[f] ? selectionWeight[faceIndices[faceStart[f]]] : 0.0f;
        if (!tint || w == 0.0f) {
            AppendFrontFan(whiteTriangles, f);
            continue;
        }
        const float b = 255.0f - 255.0f * w;
        const uint8_t colour[3] = {(uint8_t)std::clamp((int)(b + 228.0f * w), 0, 255),
                                   (uint8_t)std::clamp((int)(b + 168.0f * w), 0, 255),
                                   (uint8_t)std::clamp((int)(b + 128.0f * w), 0, 255)};
        AppendTintedFan(f, colour);
    }
    PushModelTransform();
    SetColour(255, 255, 255);
    DrawIndexedFaces(whiteTriangles);
    if (!tealTriangles.empty()) {
        SetColour(0, 150, 160);
        DrawIndexedFaces(tealTriangles);
    }
    if (!tintTriangles.empty()) {
        glEnableClientState(GL_VERTEX_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, sizeof(TintVertex), &tintTriangles[0].position);
        glNormalPointer(GL_FLOAT, sizeof(TintVertex), &tintTriangles[0].normal);
        glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(TintVertex), tintTriangles[0].colour);
        glDrawArrays(GL_TRIANGLES, 0, (GLsizei)tintTriangles.size());
        glDisableClientState(GL_COLOR_ARRAY);
        glDisableClientState(GL_NORMAL_ARRAY);
        glDisableClientState(GL_VERTEX_ARRAY);
    }
    glPopMatrix();
    EndSolid();
}

static void WireframePass()
{
    SetDepthTest(0);
    LightingOff();
    const int32_t step = WireframeStep(visibleEdgeCount);
    const Vec3f* p = DisplaySlot();
    lineVertices.clear();
    for (int32_t e = 0; e < edgeCount; e += step) {
        const int32_t state = FaceState(edgeFace[e]);
        if (state == SurfaceHidden)
            continue;
        const int32_t a = edgeLow[e], b = edgeHigh[e];
        vertexDrawn[a] = 1;
        vertexDrawn[b] = 1;
        uint8_t r = 220, g = 220, bl = 220;
        if (state == SurfaceLocked)
            r = 0, g = 150, bl = 160;
        else if (selectionWeight[a] != 0.0f)
            r = 228, g = 168, bl = 128;
        lineVertices.push_back({p[a], {r, g, bl, 255}});
        lineVertices.push_back({p[b], {r, g, bl, 255}});
    }
    if (lineVertices.empty())
        return;
    PushModelTransform();
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(3, GL_FLOAT, sizeof(LineVertex), &lineVertices[0].position);
    glColorPointer(4, GL_UNSIGNED_BYTE, sizeof(LineVertex), lineVertices[0].colour);
    glDrawArrays(GL_LINES, 0, (GLsizei)lineVertices.size());
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glPopMatrix();
    // The colour array leaves the current colour at the last line's.
    const LineVertex& last = lineVertices.back();
    SetColour(last.colour[0], last.colour[1], last.colour[2]);
}

// The view's matrices from the rotation just loaded; the tools read them.
static void KeepViewMatrices()
{
    ReadModelview(viewMatrix);
    if (!InvertMatrix(viewMatrix, viewInverse))
        printf("Non-singular matrix, no inverse!\n");
}

void DrawView(int32_t suppressViewSwap)
{
    ClearView();
    std::fill(vertexDrawn.begin(), vertexDrawn.begin() + std::min<size_t>(vertexCount, vertexDrawn.size()), 0);
    LoadViewRotation();
    if (AppMode != ModeIdle && solidPreference == 1)
        solidView = 1;
    const bool sculpting = AppMode == ModeSelectCircle || AppMode == ModeDeform;
    if (!sculpting && solidView == 1 && vertexCount > 0)
        SolidPass();
    if (vertexCount > 0 && (solidView == 0 || sculpting))
        WireframePass();
    KeepViewMatrices();
    ResetOverlay();
    if (AppMode == ModeSelectCircle && InputQuery(InputBothButtons) == 1 && circlePending == 1) {
        SetScissorRegion(ViewX0, ViewX1, ViewY0, ViewY1);
        SetColour(155, 155, 255);
        DrawCircle((int)SelectCentre[0], (int)SelectCentre[1], (int)SelectRadius);
        ResetOverlay();
        circlePending = 0;
    }
    if (suppressViewSwap != 1) {
        SwapFrame();
        // The swap exchanges the two pictures: copy the new view back so the
        // other buffer does not keep an older one that the next swap of a
        // menu or panel would bring to the front.
        PlatformCopyFrontToBack(OverlayToPixelX(ViewX0), OverlayToPixelY(ViewY0),
                                OverlayToPixelX(ViewX1) - OverlayToPixelX(ViewX0) + 1,
                                OverlayToPixelY(ViewY1) - OverlayToPixelY(ViewY0) + 1);
    }
}

// ---------------------------------------------------------------------------
// The plain filled draw, and the same draw of a small picture.
//
// A triangle colours the pixels whose centres it covers, and no others. One
// whose bounding box holds no pixel centre therefore colours nothing, and
// leaving it out changes no pixel: not by its colour, nor by its depth. A
// 46 x 44 thumbnail of a dense head has a few such centres per hundred
// triangles, so the small picture draws a fraction of the faces and is the
// same picture. The rasteriser snaps each corner to its sub-pixel grid
// first, which moves it by up to half a grid step, so the box is widened by
// a whole step, and by as much again for the rounding of the transform.

int32_t skipFacesWithoutPixels = 1;

static std::vector<float> windowXY;   // per vertex: window x, y of the current draw
static float boxMargin;               // pixels

static void SetBoxMargin()
{
    GLint bits = 0;
    glGetIntegerv(GL_SUBPIXEL_BITS, &bits);
    bits = std::clamp(bits, 4, 12);   // OpenGL promises at least 4
    boxMargin = 1.0f / (float)(1 << bits) + 1.0f / 128;
}

static void ComputeWindowXY()
{
    GLfloat mv[16], pr[16];
    GLint vp[4];
    glGetFloatv(GL_MODELVIEW_MATRIX, mv);
    glGetFloatv(GL_PROJECTION_MATRIX, pr);
    glGetIntegerv(GL_VIEWPORT, vp);
    // Rows x, y and w of projection * model-view (column-major storage).
    float m[3][4];
    const int rows[3] = {0, 1, 3};
    for (int r = 0; r < 3; r++)
        for (int c = 0; c < 4; c++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) sum += pr[k * 4 + rows[r]] * mv[c * 4 + k];
            m[r][c] = sum;
        }
    SetBoxMargin();
    const float hx = vp[2] * 0.5f, hy = vp[3] * 0.5f;
    const float cx = vp[0] + hx, cy = vp[1] + hy;
    windowXY.resize((size_t)vertexCount * 2);
    const Vec3f* p = DisplaySlot();
    for (int32_t i = 0; i < vertexCount; i++) {
        const float x = m[0][0] * p[i].x + m[0][1] * p[i].y + m[0][2] * p[i].z + m[0][3];
        const float y = m[1][0] * p[i].x + m[1][1] * p[i].y + m[1][2] * p[i].z + m[1][3];
        const float w = m[2][0] * p[i].x + m[2][1] * p[i].y + m[2][2] * p[i].z + m[2][3];
        windowXY[2 * i] = cx + hx * (x / w);
        windowXY[2 * i + 1] = cy + hy * (y / w);
    }
}

// Whether some pixel centre (i + 0.5, j + 0.5) lies within the widened box of
// the triangle. A corner that is not a number keeps the triangle.
static inline bool MayCoverAPixel(int32_t a, int32_t b, int32_t c)
{
    const float margin = boxMargin;
    const float* e = windowXY.data();
    const float x0 = std::min({e[2 * a], e[2 * b], e[2 * c]}) - margin;
    const float x1 = std::max({e[2 * a], e[2 * b], e[2 * c]}) + margin;
    const float y0 = std::min({e[2 * a + 1], e[2 * b + 1], e[2 * c + 1]}) - margin;
    const float y1 = std::max({e[2 * a + 1], e[2 * b + 1], e[2 * c + 1]}) + margin;
    return !(std::floor(x1 - 0.5f) < std::ceil(x0 - 0.5f)) && !(std::floor(y1 - 0.5f) < std::ceil(y0 - 0.5f));
}

static void AppendFanOnPixels(std::vector<GLuint>& out, int32_t f)
{
    AppendFanWhere(out, f, MayCoverAPixel);
}

static void DrawPlainFaces(bool skipEmpty)
{
    ComputeVertexNormals();
    BeginSolid(false);
    PushModelTransform();
    if (skipEmpty)
        ComputeWindowXY();
    whiteTriangles.clear();
    for (int32_t f = 0; f < faceCount; f++) {
        if (FaceState(f) == SurfaceHidden)
            continue;
        if (skipEmpty)
            AppendFanOnPixels(whiteTriangles, f);
        else
            AppendFan(whiteTriangles, f);
    }
    SetColour(155, 155, 155);
    DrawIndexedFaces(whiteTriangles);
    glPopMatrix();
    EndSolid();
}

void DrawViewPlain()
{
    ClearView();
    LoadViewRotation();
    // The tools and the view's own steps read the matrices of the picture on
    // screen, which a full redraw may be the only one to have drawn.
    KeepViewMatrices();
    solidView = 1;
    if (vertexCount <= 0)
        return;
    DrawPlainFaces(false);
}

void DrawMeshPicture()
{
    ModelviewMode(0);
    LoadViewRotation();
    if (vertexCount <= 0)
        return;
    DrawPlainFaces(skipFacesWithoutPixels != 0);
}
