// Graphics services the program calls directly.
#pragma once

#include "platform/api/types.h"

// A font's metrics, in pixels of the device.
struct FONTMETRICS {
    CHAR szFamilyname[32];  // family, e.g. "DejaVu Sans Mono"
    CHAR szFacename[32];    // face, e.g. "DejaVu Sans Mono Bold"
    USHORT idRegistry;      // 0
    USHORT usCodePage;      // 1208: text is UTF-8
    LONG lEmHeight;         // the em square: the font's size in pixels
    LONG lXHeight;          // height of a lower-case x
    LONG lMaxAscender;      // highest point above the baseline
    LONG lMaxDescender;     // lowest point below the baseline, positive
    LONG lLowerCaseAscent;
    LONG lLowerCaseDescent;
    LONG lInternalLeading;  // lMaxBaselineExt - lEmHeight, when positive
    LONG lExternalLeading;  // extra space between lines the font asks for
    LONG lAveCharWidth;     // average advance
    LONG lMaxCharInc;       // widest advance
    LONG lEmInc;            // advance of an em
    LONG lMaxBaselineExt;   // line height: ascender + descender
    SHORT sCharSlope;
    SHORT sInlineDir;
    SHORT sCharRot;
    USHORT usWeightClass;  // 1-9, 5 regular
    USHORT usWidthClass;   // 1-9, 5 normal
    SHORT sXDeviceRes;     // dots per inch
    SHORT sYDeviceRes;
    SHORT sFirstChar;
    SHORT sLastChar;
    SHORT sDefaultChar;
    SHORT sBreakChar;
    SHORT sNominalPointSize;  // decipoints
    SHORT sMinimumPointSize;
    SHORT sMaximumPointSize;
    USHORT fsType;  // FM_TYPE_ flags
    USHORT fsDefn;
    USHORT fsSelection;
    USHORT fsCapabilities;
    LONG lSubscriptXSize;
    LONG lSubscriptYSize;
    LONG lSubscriptXOffset;
    LONG lSubscriptYOffset;
    LONG lSuperscriptXSize;
    LONG lSuperscriptYSize;
    LONG lSuperscriptXOffset;
    LONG lSuperscriptYOffset;
    LONG lUnderscoreSize;
    LONG lUnderscorePosition;
    LONG lStrikeoutSize;
    LONG lStrikeoutPosition;
    SHORT sKerningPairs;
    SHORT sFamilyClass;
    LONG lMatch;
    LONG reserved[5];
};
typedef FONTMETRICS* PFONTMETRICS;
static_assert(sizeof(FONTMETRICS) == 228);

#define FM_TYPE_FIXED 0x0001

// Fills at most cb bytes of *metrics with the metrics of the presentation
// space's current font (the window's font for a window's presentation
// space).  FALSE for a bad handle.
BOOL GpiQueryFontMetrics(HPS hps, LONG cb, PFONTMETRICS metrics);
