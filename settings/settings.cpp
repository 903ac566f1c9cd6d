// Stored settings: the frame's place and the two controls' fonts and
// colours, seven entries of application "MERVOLAT" in the user profile.
#include <cstring>

#include "settings/settings.h"
#include "window/ids.h"

#define CB_POSITION 36
#define CB_RGB 3

static const BYTE abBlack[CB_COLOR] = {0, 0, 0, 0};
static const BYTE abWhite[CB_COLOR] = {255, 255, 255, 0};

// One entry into its buffer.  A position counts only when it is exactly one
// SWP record; a font only when its string ends inside the buffer; a colour
// longer than its slot counts with the bytes that fit.
static BOOL QueryPosition(PSWP pswp) {
    BYTE abPosition[CB_POSITION];
    ULONG cb = CB_POSITION;
    if (!PrfQueryProfileData(HINI_USERPROFILE, SETTINGS_APP, "POSITION", abPosition, &cb) || cb != CB_POSITION)
        return FALSE;
    memcpy(pswp, abPosition, CB_POSITION);
    return TRUE;
}

static BOOL QueryFont(PCSZ pszKey, PSZ pszFont) {
    ULONG cb = CB_FONT;
    if (PrfQueryProfileData(HINI_USERPROFILE, SETTINGS_APP, pszKey, pszFont, &cb)) return TRUE;
    ULONG cbStored = 0;
    if (!PrfQueryProfileSize(HINI_USERPROFILE, SETTINGS_APP, pszKey, &cbStored)) return FALSE;
    memset(pszFont, 0, CB_FONT);  // too long to be a font of ours: found, applied as none
    return TRUE;
}

static BOOL QueryColor(PCSZ pszKey, PBYTE pbColor) {
    ULONG cb = CB_COLOR;
    if (PrfQueryProfileData(HINI_USERPROFILE, SETTINGS_APP, pszKey, pbColor, &cb)) return TRUE;
    ULONG cbStored = 0;
    return PrfQueryProfileSize(HINI_USERPROFILE, SETTINGS_APP, pszKey, &cbStored) && cbStored > CB_COLOR;
}

BOOL LoadSettings(PSWP pswp, PSZ pszOutputFont, PSZ pszInputFont, PBYTE pbOutputFg, PBYTE pbOutputBg, PBYTE pbInputFg,
                  PBYTE pbInputBg) {
    BOOL fFound = FALSE;
    if (pswp && QueryPosition(pswp)) fFound = TRUE;
    if (pszOutputFont && QueryFont("MLE_FONT", pszOutputFont)) fFound = TRUE;
    if (pszInputFont && QueryFont("EF_FONT", pszInputFont)) fFound = TRUE;
    if (pbOutputFg && QueryColor("MLE_FOREGROUNDCOLOR", pbOutputFg)) fFound = TRUE;
    if (pbOutputBg && QueryColor("MLE_BACKGROUNDCOLOR", pbOutputBg)) fFound = TRUE;
    if (pbInputFg && QueryColor("EF_FOREGROUNDCOLOR", pbInputFg)) fFound = TRUE;
    if (pbInputBg && QueryColor("EF_BACKGROUNDCOLOR", pbInputBg)) fFound = TRUE;
    return fFound;
}

void ApplySettings(HWND hwndClient) {
    CHAR szOutputFont[CB_FONT];
    CHAR szInputFont[CB_FONT];
    BYTE abOutputFg[CB_COLOR], abOutputBg[CB_COLOR], abInputFg[CB_COLOR], abInputBg[CB_COLOR];

    memset(szOutputFont, 0, sizeof szOutputFont);
    memset(szInputFont, 0, sizeof szInputFont);
    memcpy(abOutputFg, abBlack, CB_COLOR);
    memcpy(abOutputBg, abWhite, CB_COLOR);
    memcpy(abInputFg, abBlack, CB_COLOR);
    memcpy(abInputBg, abWhite, CB_COLOR);

    if (!LoadSettings(nullptr, szOutputFont, szInputFont, abOutputFg, abOutputBg, abInputFg, abInputBg)) return;

    // A font string must end inside its buffer to be a font at all.
    if (szOutputFont[0] && memchr(szOutputFont, 0, CB_FONT))
        WinSetPresParam(WinWindowFromID(hwndClient, ID_OUTPUT), PP_FONTNAMESIZE, ULONG(strlen(szOutputFont) + 1),
                        szOutputFont);
    if (szInputFont[0] && memchr(szInputFont, 0, CB_FONT))
        WinSetPresParam(WinWindowFromID(hwndClient, ID_INPUT), PP_FONTNAMESIZE, ULONG(strlen(szInputFont) + 1),
                        szInputFont);
    WinSetPresParam(WinWindowFromID(hwndClient, ID_OUTPUT), PP_FOREGROUNDCOLOR, CB_RGB, abOutputFg);
    WinSetPresParam(WinWindowFromID(hwndClient, ID_OUTPUT), PP_BACKGROUNDCOLOR, CB_RGB, abOutputBg);
    WinSetPresParam(WinWindowFromID(hwndClient, ID_INPUT), PP_FOREGROUNDCOLOR, CB_RGB, abInputFg);
    WinSetPresParam(WinWindowFromID(hwndClient, ID_INPUT), PP_BACKGROUNDCOLOR, CB_RGB, abInputBg);
}

// A colour the control has none of is saved as the colour it shows.
static BOOL SaveColor(HWND hwndControl, ULONG idAttr, PCSZ pszKey, const BYTE* pbShown) {
    BYTE abColor[CB_COLOR];
    memcpy(abColor, pbShown, CB_COLOR);
    WinQueryPresParam(hwndControl, idAttr, 0, nullptr, CB_RGB, abColor, 0);
    return PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, pszKey, abColor, CB_RGB);
}

// A font string that does not end inside the buffer is saved as none.
static BOOL SaveFont(HWND hwndControl, PCSZ pszKey) {
    CHAR szFont[CB_FONT];
    memset(szFont, 0, sizeof szFont);
    WinQueryPresParam(hwndControl, PP_FONTNAMESIZE, 0, nullptr, CB_FONT, szFont, 0);
    if (!memchr(szFont, 0, CB_FONT)) szFont[0] = 0;
    return PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, pszKey, szFont, ULONG(strlen(szFont) + 1));
}

// Every entry is written, whatever became of the ones before; TRUE when all were.
BOOL SaveSettings(HWND hwndClient) {
    SWP swp;
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);
    HWND hwndInput = WinWindowFromID(hwndClient, ID_INPUT);
    BOOL fSaved = TRUE;

    memset(&swp, 0, sizeof swp);
    WinQueryWindowPos(WinQueryWindow(hwndClient, QW_OWNER), &swp);
    fSaved &= PrfWriteProfileData(HINI_USERPROFILE, SETTINGS_APP, "POSITION", &swp, CB_POSITION);
    fSaved &= SaveFont(hwndOutput, "MLE_FONT");
    fSaved &= SaveColor(hwndOutput, PP_FOREGROUNDCOLOR, "MLE_FOREGROUNDCOLOR", abBlack);
    fSaved &= SaveColor(hwndOutput, PP_BACKGROUNDCOLOR, "MLE_BACKGROUNDCOLOR", abWhite);
    fSaved &= SaveFont(hwndInput, "EF_FONT");
    fSaved &= SaveColor(hwndInput, PP_FOREGROUNDCOLOR, "EF_FOREGROUNDCOLOR", abBlack);
    fSaved &= SaveColor(hwndInput, PP_BACKGROUNDCOLOR, "EF_BACKGROUNDCOLOR", abWhite);
    return fSaved;
}
