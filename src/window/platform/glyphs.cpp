// Glyph display lists of the interface font, from FreeType bitmaps with
// fontconfig as the font mapper.
//
// The font request is that of the original interface: "Helvetica", height 15
// in the sense of a cell height (ascent + descent), thinnest weight, draft
// quality. "Liberation Sans" has the metrics of the face usually substituted
// for Helvetica, so it is named first and the text has the same width on every
// machine; fontconfig's own match for "Helvetica" serves when it is missing.
#include "window/platform/platform.h"

#include <GL/gl.h>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "core/base/cp1252.h"

static std::string fontFile;
static float glyphAdvance[256];

// Finds the file of a family; with exact set, only a font of that very family.
static bool MatchFont(const char* family, bool exact, std::string* file, int* index)
{
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, (const FcChar8*)family);
    FcPatternAddInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match)
        return false;
    bool ok = true;
    FcChar8* matchFamily = nullptr;
    if (exact && (FcPatternGetString(match, FC_FAMILY, 0, &matchFamily) != FcResultMatch ||
                  strcmp((const char*)matchFamily, family) != 0))
        ok = false;
    FcChar8* path = nullptr;
    if (ok && FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) {
        *file = (const char*)path;
        if (FcPatternGetInteger(match, FC_INDEX, 0, index) != FcResultMatch)
            *index = 0;
    } else {
        ok = false;
    }
    FcPatternDestroy(match);
    return ok;
}

static unsigned UnicodeOfCode(int code)
{
    if (code < 32)
        return 0;   // control codes draw nothing
    return UnicodeOfCp1252((uint8_t)code);
}

// A glyph with no pixels still needs a bitmap: a 0x0 glBitmap inside a display
// list is refused by Mesa and the advance (the width of a space) is lost.
static void EmptyGlyph(float advance)
{
    static const GLubyte none[4] = {0, 0, 0, 0};
    glBitmap(1, 1, 0, 0, advance, 0, none);
}

bool PlatformBuildGlyphLists(uint32_t base, int count, int cellHeight)
{
    std::string file;
    int index = 0;
    FcInit();
    if (!MatchFont("Liberation Sans", true, &file, &index) && !MatchFont("Helvetica", false, &file, &index)) {
        fprintf(stderr, "tavrin: no font for the interface text\n");
        return false;
    }
    FT_Library library;
    if (FT_Init_FreeType(&library))
        return false;
    FT_Face face;
    if (FT_New_Face(library, file.c_str(), index, &face)) {
        fprintf(stderr, "tavrin: cannot read the font %s\n", file.c_str());
        FT_Done_FreeType(library);
        return false;
    }
    fontFile = file;

    // The cell height is the Windows ascent + descent of the font.
    double cellUnits = (double)(face->ascender - face->descender);
    if (TT_OS2* os2 = (TT_OS2*)FT_Get_Sfnt_Table(face, FT_SFNT_OS2))
        if (os2->usWinAscent + os2->usWinDescent > 0)
            cellUnits = (double)os2->usWinAscent + os2->usWinDescent;
    if (cellUnits <= 0)
        cellUnits = face->units_per_EM;
    int em = (int)lround(cellHeight * (double)face->units_per_EM / cellUnits);
    if (em < 1)
        em = 1;
    FT_Set_Pixel_Sizes(face, 0, (FT_UInt)em);

    GLint oldAlignment;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &oldAlignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    std::vector<GLubyte> rows;
    memset(glyphAdvance, 0, sizeof glyphAdvance);
    for (int code = 0; code < count; code++) {
        glNewList(base + (uint32_t)code, GL_COMPILE);
        unsigned unicode = UnicodeOfCode(code);
        FT_UInt glyph = unicode ? FT_Get_Char_Index(face, unicode) : 0;
        if (!unicode || (!glyph && unicode != ' ') ||
            FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_MONO | FT_LOAD_FORCE_AUTOHINT)) {
            EmptyGlyph(0);
            glEndList();
            continue;
        }
        // (The font's own hinting, rendered black and white at this size,
        // leaves spurs beside round letters; the auto-hinter does not.)
        FT_GlyphSlot slot = face->glyph;
        float advance = (float)((slot->advance.x + 32) >> 6);
        if (code < 256) glyphAdvance[code] = advance;
        const FT_Bitmap& bitmap = slot->bitmap;
        if (bitmap.width == 0 || bitmap.rows == 0 || bitmap.pixel_mode != FT_PIXEL_MODE_MONO) {
            EmptyGlyph(advance);
            glEndList();
            continue;
        }
        // glBitmap takes rows bottom to top, FreeType gives them top to bottom.
        int rowBytes = ((int)bitmap.width + 7) / 8;
        rows.assign((size_t)rowBytes * bitmap.rows, 0);
        for (unsigned r = 0; r < bitmap.rows; r++) {
            const unsigned char* src = bitmap.buffer + (ptrdiff_t)r * bitmap.pitch;
            memcpy(&rows[(size_t)(bitmap.rows - 1 - r) * rowBytes], src, (size_t)rowBytes);
        }
        glBitmap((GLsizei)bitmap.width, (GLsizei)bitmap.rows, (float)-slot->bitmap_left,
                 (float)((int)bitmap.rows - slot->bitmap_top), advance, 0, rows.data());
        glEndList();
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, oldAlignment);
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    return true;
}

const char* PlatformFontFile()
{
    return fontFile.c_str();
}

int PlatformTextWidth(const char* text)
{
    float width = 0;
    for (const unsigned char* c = (const unsigned char*)text; *c; c++) width += glyphAdvance[*c];
    return (int)std::ceil(width);
}
