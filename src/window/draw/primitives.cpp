// Drawing primitives in OverlayUnits and bitmap text.
#include "window/draw/primitives.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "window/platform/platform.h"

// LineTo, DrawSegments and the text calls take their colour from here, while FillRect and
// FillRects use the GL colour that SetColour also sets.
DrawState drawState;
// This is the start-up size in pixels until the first resize rewrites it; every conversion below
// divides by these two values.
int32_t ClientWidth = 800;
int32_t ClientHeight = 600;

// The 255 glyph lists cover byte codes 0..254; the cell heights are in pixels, 21 at the full 1296
// x 1020 and 12 as the floor.
enum { GlyphCount = 255, FullSizeCellHeight = 21, MinimumCellHeight = 12 };

// The overlay spans 1296 x 1020 units whatever the client size; these are the
// two conversions of the interface, computed in double and truncated.
int OverlayToPixelX(double x)
{
    // Units per pixel is 1296 / ClientWidth; at 800 pixels wide that is 1.62, so x 648 maps to
    // pixel 400.
    return (int)(x / (1296.0 / ClientWidth));
}

int OverlayToPixelY(double y)
{
    return (int)(y / (1020.0 / ClientHeight));
}

int PixelToOverlayX(double px)
{
    // 800 * 1.62 is 1296 and 600 * 1.7 is 1020, so these multiply by units per pixel, the inverse
    // of the two conversions above; at 800 wide, pixel 400 becomes 648.
    return (int)((800.0 / ClientWidth) * px * 1.62);
}

int PixelToOverlayY(double py)
{
    return (int)((600.0 / ClientHeight) * py * 1.7);
}

// The design flushes after most operations so that front-buffer drawing shows
// at once. The platform presents the front buffer itself when front drawing
// ends, so a flush here would only cost time.
static void Flush() {}

// ---- Colour and buffers

void SetColour(int r, int g, int b)
{
    // The byte colour goes to GL at once for rectangles, and is also kept as floats for the calls
    // that set their colour again with glColor4f.
    glColor3ub((GLubyte)r, (GLubyte)g, (GLubyte)b);
    drawState.colour[0] = (float)(r / 255.0);
    drawState.colour[1] = (float)(g / 255.0);
    drawState.colour[2] = (float)(b / 255.0);
    // The clear colour changes too, so a ClearColourBuffer after SetColour fills with this colour.
    glClearColor(drawState.colour[0], drawState.colour[1], drawState.colour[2], 1.0f);
}

void ClearColourBuffer()
{
    glClear(GL_COLOR_BUFFER_BIT);
}

void ClearDepthBuffer()
{
    glClear(GL_DEPTH_BUFFER_BIT);
}

void SwapFrame()
{
    PlatformSwapBuffers();
}

// ---- State switches

void SetDepthTest(int on)
{
    // Only 1 turns the test on; any other value turns it off.
    if (on == 1)
        glEnable(GL_DEPTH_TEST);
    else
        glDisable(GL_DEPTH_TEST);
}

void SetDither(int on)
{
    // Only 1 turns dithering on; any other value turns it off.
    if (on == 1)
        glEnable(GL_DITHER);
    else
        glDisable(GL_DITHER);
}

void SetShading(int mode)
{
    // Modes other than 0 and 1 leave the shade model as it was.
    if (mode == 0)
        glShadeModel(GL_FLAT);
    else if (mode == 1)
        glShadeModel(GL_SMOOTH);
}

void LightingOn()
{
    glEnable(GL_LIGHTING);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_COLOR_MATERIAL);
    // Display list 2 runs last, with lighting and both lights already enabled.
    glCallList(2);
}

void LightingOff()
{
    glDisable(GL_LIGHTING);
}

// ---- Coordinate set-up

void ResetOverlay()
{
    // This returns to the full-window overlay: no depth test and no lighting, a projection of
    // 0..1296 by 0..1020, and a viewport over the whole client area.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    // Pixels 0..ClientWidth are scaled by 1296 / ClientWidth, so the ortho box is 0..1296 by
    // 0..1020 at any size.
    SetOverlayProjection(0, ClientWidth, 0, ClientHeight);
    SetViewRegionPixels(0, ClientWidth, 0, ClientHeight);
    // SetViewRegion turns the scissor test on, so it has to be turned off again after that call,
    // not only before it.
    glDisable(GL_SCISSOR_TEST);
    glMatrixMode(GL_MODELVIEW);
    glDisable(GL_LIGHTING);
    // Flush is empty, so this and the other Flush calls cost nothing.
    Flush();
}

void SetOverlayProjection(int l, int r, int b, int t)
{
    // Pixel bounds are turned into OverlayUnits here, so callers give pixels and then draw in
    // units.
    double sx = (800.0 / ClientWidth) * 1.62;
    double sy = (600.0 / ClientHeight) * 1.7;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l * sx, r * sx, b * sy, t * sy, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    Flush();
}

void SetViewRegion(int x0, int x1, int y0, int y1)
{
    // Units per pixel; the region's pixel size is the difference of the two converted ends,
    // truncated.
    double ux = 1296.0 / ClientWidth;
    double uy = 1020.0 / ClientHeight;
    int px = (int)(x0 / ux);
    int py = (int)(y0 / uy);
    int width = (int)(x1 / ux - x0 / ux);
    int height = (int)(y1 / uy - y0 / uy);
    // Ends given in reverse yield an empty region rather than a negative size, which glViewport
    // would reject.
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    glViewport(px, py, width, height);
    // The scissor matches the viewport, so drawing outside the region is cut even where the
    // projection reaches past it.
    glScissor(px, py, width, height);
    glEnable(GL_SCISSOR_TEST);
    Flush();
}

void SetViewRegionPixels(int x0, int x1, int y0, int y1)
{
    // Pixels are converted to units first, both x ends before both y ends, the order SetViewRegion
    // takes.
    SetViewRegion(PixelToOverlayX(x0), PixelToOverlayX(x1), PixelToOverlayY(y0), PixelToOverlayY(y1));
    Flush();
}

void SetScissorRegion(int x0, int x1, int y0, int y1)
{
    double ux = 1296.0 / ClientWidth;
    double uy = 1020.0 / ClientHeight;
    // Before truncation, the width loses 0.5 * 800 / ClientWidth pixels and the height loses 2 *
    // 600 / ClientHeight; at 800 x 600 those are 0.5 and 2 pixels.
    int width = (int)((x1 - x0) / ux - (800.0 / ClientWidth) * 0.5);
    int height = (int)((y1 - y0) / uy - (600.0 / ClientHeight) * 2.0);
    if (width < 0)
        width = 0;
    if (height < 0)
        height = 0;
    // Unlike SetViewRegion, this leaves the viewport alone and only clips.
    glScissor((int)(x0 / ux), (int)(y0 / uy), width, height);
    glEnable(GL_SCISSOR_TEST);
}

void SetOrthoProjection(double l, double r, double b, double t, double nearZ, double farZ)
{
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(l, r, b, t, nearZ, farZ);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

void ModelviewMode(int selector)
{
    // Any selector but 0 leaves the current matrix mode unchanged.
    if (selector == 0)
        glMatrixMode(GL_MODELVIEW);
}

void Rotate(double angle, char axis)
{
    // The angle is in degrees, as glRotatef takes it; any axis letter but 'x', 'y' or 'z' does
    // nothing.
    float a = (float)angle;
    switch (axis) {
    case 'x': glRotatef(a, 1, 0, 0); break;
    case 'y': glRotatef(a, 0, 1, 0); break;
    case 'z': glRotatef(a, 0, 0, 1); break;
    default: break;
    }
}

void ReadModelview(float m[4][4])
{
    float values[16];
    // GL returns the matrix column by column, so m[c][r] is row r of column c.
    glGetFloatv(GL_MODELVIEW_MATRIX, values);
    for (int k = 0; k < 16; k++)
        m[k / 4][k % 4] = values[k];
}

// ---- Geometry

void MoveTo(int x, int y)
{
    drawState.pointX = x;
    drawState.pointY = y;
}

void LineTo(int x, int y)
{
    // The line takes the colour of the last SetColour, not whatever GL colour is current.
    glColor4f(drawState.colour[0], drawState.colour[1], drawState.colour[2], 1.0f);
    glBegin(GL_LINE_STRIP);
        glVertex2i(drawState.pointX, drawState.pointY);
        glVertex2i(x, y);
    glEnd();
    // The pen moves to the end point, so a run of LineTo calls draws a connected path.
    drawState.pointX = x;
    drawState.pointY = y;
    Flush();
}

void BeginLineStrip()
{
    // No vertices are given here; Vertex2i or Vertex3f calls follow, and EndLineStrip closes the
    // batch.
    glBegin(GL_LINE_STRIP);
}

void EndLineStrip()
{
    glEnd();
}

void BeginPolygon()
{
    glBegin(GL_POLYGON);
}

void EndPolygon()
{
    glEnd();
}

void Vertex2i(const int32_t p[2])
{
    glVertex2i(p[0], p[1]);
}

void Vertex2i(int x, int y)
{
    glVertex2i(x, y);
}

void Vertex3f(const Vec3f& p)
{
    glVertex3f(p.x, p.y, p.z);
}

void Normal3f(const Vec3f& n)
{
    glNormal3f(n.x, n.y, n.z);
}

void FillRect(int x0, int y0, int x1, int y1)
{
    glRecti(x0, y0, x1, y1);
}

void FillRects(const int32_t* corners, int count)
{
    // A zero or negative count draws nothing and skips the glBegin.
    if (count <= 0)
        return;
    glBegin(GL_QUADS);
    for (int i = 0; i < count; i++) {
        // Each rectangle takes four ints and becomes a quad with corners (x0, y0), (x1, y0), (x1,
        // y1), (x0, y1).
        const int32_t* c = corners + 4 * i;
        glVertex2i(c[0], c[1]);
        glVertex2i(c[2], c[1]);
        glVertex2i(c[2], c[3]);
        glVertex2i(c[0], c[3]);
    }
    glEnd();
}

void DrawSegments(const int32_t* ends, int count)
{
    if (count <= 0)
        return;
    glColor4f(drawState.colour[0], drawState.colour[1], drawState.colour[2], 1.0f);
    glBegin(GL_LINES);
    for (int i = 0; i < count; i++) {
        // Segment i uses ends[4i] through ends[4i + 3].
        glVertex2i(ends[4 * i], ends[4 * i + 1]);
        glVertex2i(ends[4 * i + 2], ends[4 * i + 3]);
    }
    glEnd();
}

void DrawCircle(int cx, int cy, int r)
{
    // The translation is not undone, so later drawing starts from the moved origin until the
    // model-view matrix is reset, as SetOverlayProjection does.
    glTranslatef((float)cx, (float)cy, 0);
    glBegin(GL_LINE_LOOP);
    float a = 0;
    // Forty points 9 degrees apart close the loop at 360 degrees; each point is truncated to whole
    // units around the translated origin.
    for (int k = 0; k < 40; k++) {
        double radians = a * 0.01745328888888889;   // pi taken as 3.14159
        glVertex2i((int)(cos(radians) * r), (int)(sin(radians) * r));
        a += 9.0f;
    }
    glEnd();
    Flush();
}

// ---- Text

void SetTextPosition(int x, int y)
{
    drawState.textX = x;
    drawState.textY = y;
}

int TextWidth(const char* s)
{
    // As a side effect, this also resets the overlay projection and viewport.
    DrawText("");   // the glyph lists, and their widths, at this size
    return PlatformTextWidth(s);
}

// Advances add up: a text's width is the sum of its characters' widths.
static int CharWidth(char c)
{
    const char one[2] = {c, 0};
    return PlatformTextWidth(one);
}

std::string TextEndThatFits(const std::string& text, int width)
{
    if (TextWidth(text.c_str()) <= width)
        return text;
    // The room left for the kept end starts after the width of "...", so the result with its dots
    // stays within width.
    int used = PlatformTextWidth("...");
    // Characters are taken from the end while they still fit; with width 40, "..." 12 wide and
    // 7-unit characters, four characters are kept (12 + 28 = 40). When none fit, only "..." is
    // returned.
    size_t from = text.size();
    while (from > 0 && used + CharWidth(text[from - 1]) <= width) used += CharWidth(text[--from]);
    // A UTF-8 character is not cut in two.
    while (from < text.size() && (text[from] & 0xC0) == 0x80) from++;
    return "..." + text.substr(from);
}

std::string TextStartThatFits(const std::string& text, int width)
{
    if (TextWidth(text.c_str()) <= width)
        return text;
    int used = PlatformTextWidth("...");
    // Characters are kept from the front while they fit; the next loop then steps back to the
    // start of a UTF-8 character so the cut never falls inside one.
    size_t length = 0;
    while (length < text.size() && used + CharWidth(text[length]) <= width) used += CharWidth(text[length++]);
    while (length > 0 && length < text.size() && (text[length] & 0xC0) == 0x80) length--;
    return text.substr(0, length) + "...";
}

void DrawTextOutlined(const char* s, int r, int g, int b)
{
    // The raster position moves by whole pixels (a bitmap of no size), so the
    // outline is one pixel wide at any window size.
    static const int around[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    const size_t length = strlen(s);
    // The lists are built before the empty check, so even an empty string leaves glyph lists ready
    // at this size.
    DrawText("");   // the glyph lists at this size
    if (!length)
        return;
    ResetOverlay();
    glPushAttrib(GL_LIST_BIT);
    // Byte c of the string calls list glyphBase + c.
    glListBase(drawState.glyphBase);
    glColor4f(drawState.colour[0], drawState.colour[1], drawState.colour[2], 1.0f);
    for (const auto& d : around) {
        // Each pass starts at the text position, shifts by one pixel in one of eight directions,
        // and draws the string in the current colour.
        glRasterPos2i(drawState.textX + 2, drawState.textY);
        glBitmap(0, 0, 0, 0, (GLfloat)d[0], (GLfloat)d[1], nullptr);
        glCallLists((GLsizei)length, GL_UNSIGNED_BYTE, s);
    }
    glPopAttrib();
    // The text itself goes on top in the new colour, which stays set afterwards.
    SetColour(r, g, b);
    DrawText(s);
}

int TextCellHeight()
{
    // At 1296 x 1020 a menu row is 19 pixels high and takes a 21-pixel cell;
    // text keeps that proportion to its boxes, and never shrinks below 12.
    const double scale = std::min(ClientWidth / (double)OverlayWidth, ClientHeight / (double)OverlayHeight);
    // At 800 x 600 the scale is min(0.617, 0.588) = 0.588, and 21 * 0.588 rounds to 12; at 1296 x
    // 1020 the result is 21.
    return std::max((int)MinimumCellHeight, (int)((int)FullSizeCellHeight * scale + 0.5));
}

static void BuildGlyphsOnce()
{
    const int cellHeight = TextCellHeight();
    // A resize that changes the cell height deletes all 256 lists, so they are made again at the
    // new size.
    if (drawState.glyphsBuilt && drawState.glyphCellHeight != cellHeight) {
        glDeleteLists(drawState.glyphBase, GlyphCount + 1);
        drawState.glyphsBuilt = 0;
    }
    if (drawState.glyphsBuilt)
        return;
    // One list more than there are glyphs: code 255 must find an empty
    // list of ours, not whatever list another part made next.
    drawState.glyphBase = glGenLists(GlyphCount + 1);
    PlatformBuildGlyphLists(drawState.glyphBase, GlyphCount, cellHeight);
    glNewList(drawState.glyphBase + GlyphCount, GL_COMPILE);
    glEndList();
    drawState.glyphsBuilt = 1;
    // The height is kept so the next call can tell whether the size has changed.
    drawState.glyphCellHeight = cellHeight;
}

int TextWidthPixels(const char* s, int count)
{
    char part[256];
    // At most 255 characters are copied, so longer counts measure only those; a count past the
    // string's end stops at its end.
    snprintf(part, sizeof part, "%.*s", count, s);
    return TextWidth(part);
}

void DrawText(const char* s)
{
    // The lists are checked before every draw, so text follows a resize on its next call.
    BuildGlyphsOnce();
    ResetOverlay();
    glColor4f(drawState.colour[0], drawState.colour[1], drawState.colour[2], 1.0f);
    // The raster position goes through the overlay projection just set, so textX and textY are in
    // OverlayUnits.
    glRasterPos2i(drawState.textX + 2, drawState.textY);
    size_t length = strlen(s);
    if (length) {
        // The list base is pushed and popped so that other users of display lists keep theirs.
        glPushAttrib(GL_LIST_BIT);
        glListBase(drawState.glyphBase);
        glCallLists((GLsizei)length, GL_UNSIGNED_BYTE, s);
        glPopAttrib();
    }
    Flush();
    // The overlay is reset once more so callers continue in the plain overlay.
    ResetOverlay();
}
