// A font's measurements as callers see them: FontInfo and FONTMETRICS.
#include <algorithm>
#include <cstring>

#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include "platform/gpi/font.h"

namespace gpi {

namespace {
void CopyName(CHAR* into, std::size_t size, const std::string& name) {
    std::size_t length = std::min(name.size(), size - 1);
    std::memcpy(into, name.data(), length);
    into[length] = '\0';
}

// Font units to whole pixels at the face's current size.
LONG ScaleY(FT_Face face, FT_Long units) { return LONG((FT_MulFix(units, face->size->metrics.y_scale) + 32) >> 6); }
LONG ScaleX(FT_Face face, FT_Long units) { return LONG((FT_MulFix(units, face->size->metrics.x_scale) + 32) >> 6); }

// OS/2 weights 100..900 onto classes 1..9 with 5 for regular (400) and medium (500).
USHORT WeightClass(unsigned weight) {
    static const unsigned upperBounds[] = {150, 250, 325, 375, 550, 650, 750, 850};
    USHORT weightClass = 1;
    for (unsigned bound : upperBounds)
        if (weight > bound) ++weightClass;
    return weightClass;
}

// Extent of the ink of one ASCII glyph above (top) and below (rows - top) the baseline.
int InkTop(const Font* font, char c) { return font->ascii[static_cast<unsigned char>(c)].top; }
int InkBelow(const Font* font, char c) {
    const Glyph& glyph = font->ascii[static_cast<unsigned char>(c)];
    return std::max(glyph.rows - glyph.top, 0);
}
}  // namespace

void ComputeMetrics(Font* font, const std::string& fullName) {
    static LONG loadedFonts = 0;  // lMatch: a number for each font loaded
    FT_Face face = font->face;
    const FontInfo& info = font->info;
    FONTMETRICS& m = font->metrics;
    m = FONTMETRICS{};
    CopyName(m.szFamilyname, sizeof m.szFamilyname, info.family);
    CopyName(m.szFacename, sizeof m.szFacename, fullName.empty() ? info.family : fullName);
    m.idRegistry = 0;
    m.usCodePage = 1208;
    m.lEmHeight = info.emHeight;
    m.lXHeight = InkTop(font, 'x');
    m.lMaxAscender = info.ascender;
    m.lMaxDescender = info.descender;
    m.lLowerCaseAscent = InkTop(font, 'd');
    m.lLowerCaseDescent = InkBelow(font, 'p');
    m.lInternalLeading = std::max(info.lineHeight - info.emHeight, 0);
    m.lExternalLeading = 0;  // any line gap of the face is already in the line height
    m.lAveCharWidth = info.averageWidth;
    m.lMaxCharInc = info.maxAdvance;
    m.lEmInc = font->ascii['M'].advance;
    m.lMaxBaselineExt = info.lineHeight;
    m.usWeightClass = (face->style_flags & FT_STYLE_FLAG_BOLD) || font->embolden ? 7 : 5;
    m.usWidthClass = 5;
    m.sXDeviceRes = SHORT(font->dpi);
    m.sYDeviceRes = SHORT(font->dpi);
    // Code points: the range always rendered up front, '?' and blank.
    m.sFirstChar = 0x20;
    m.sLastChar = 0x7E;
    m.sDefaultChar = '?';
    m.sBreakChar = ' ';
    m.sNominalPointSize = SHORT(info.points * 10);
    m.sMinimumPointSize = 10;    // outline faces scale to any size from 1
    m.sMaximumPointSize = 2000;  // to 200 points
    m.fsType = info.monospace ? FM_TYPE_FIXED : 0;

    LONG underline = std::max<LONG>(ScaleY(face, face->underline_thickness), 1);
    m.lUnderscoreSize = underline;
    m.lUnderscorePosition = std::max<LONG>(-ScaleY(face, face->underline_position), 1);  // below the baseline
    m.lStrikeoutSize = underline;
    m.lStrikeoutPosition = std::max<LONG>(m.lXHeight / 2, 1);
    // Without the OS/2 table: sub- and superscripts at 60 % of the em.
    LONG scriptSize = std::max<LONG>(info.emHeight * 3 / 5, 1);
    m.lSubscriptXSize = m.lSubscriptYSize = m.lSuperscriptXSize = m.lSuperscriptYSize = scriptSize;
    m.lSubscriptYOffset = info.emHeight / 7;
    m.lSuperscriptYOffset = info.emHeight * 2 / 5;
    if (FT_IS_SFNT(face)) {
        if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2)); os2 && os2->version != 0xFFFF) {
            m.usWeightClass = WeightClass(os2->usWeightClass);
            if (font->embolden) m.usWeightClass = std::max<USHORT>(m.usWeightClass, 7);
            if (os2->usWidthClass >= 1 && os2->usWidthClass <= 9) m.usWidthClass = os2->usWidthClass;
            m.sFamilyClass = os2->sFamilyClass;
            m.lSubscriptXSize = ScaleX(face, os2->ySubscriptXSize);
            m.lSubscriptYSize = ScaleY(face, os2->ySubscriptYSize);
            m.lSubscriptXOffset = ScaleX(face, os2->ySubscriptXOffset);
            m.lSubscriptYOffset = ScaleY(face, os2->ySubscriptYOffset);
            m.lSuperscriptXSize = ScaleX(face, os2->ySuperscriptXSize);
            m.lSuperscriptYSize = ScaleY(face, os2->ySuperscriptYSize);
            m.lSuperscriptXOffset = ScaleX(face, os2->ySuperscriptXOffset);
            m.lSuperscriptYOffset = ScaleY(face, os2->ySuperscriptYOffset);
            if (os2->yStrikeoutSize > 0) m.lStrikeoutSize = std::max<LONG>(ScaleY(face, os2->yStrikeoutSize), 1);
            if (os2->yStrikeoutPosition > 0) m.lStrikeoutPosition = ScaleY(face, os2->yStrikeoutPosition);
        }
    }
    m.lMatch = ++loadedFonts;
}

const FontInfo& Info(const Font* font) {
    static const FontInfo none;  // no font could be loaded at all
    return font ? font->info : none;
}

void FillMetrics(const Font* font, FONTMETRICS* metrics) { *metrics = font ? font->metrics : FONTMETRICS{}; }

}  // namespace gpi
