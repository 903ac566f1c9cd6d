// The find bar: along the bottom of the output pane while the user looks
// for text in it.  Its entry field finds as the user types; "Previous" and
// "Next" (Shift+Enter and Enter, Shift+F3 and F3) go from match to match;
// the count says which match is the current one; "×" or Escape closes the
// bar and gives the focus back to the input line.  Its controls are made
// the first time it opens and hidden while it is closed.
#include <cstdio>
#include <cstring>

#include "window/console.h"

#define CCH_FIND_TEXT 256

static BOOL fFindBarOpen = FALSE;

// The bar's sizes: what holds text is a multiple of the em height of its
// font, so that a larger font makes it larger; the room around the text and
// the gaps are pixels at the window's scale, which the desktop may set apart
// from the font's dpi.
struct FINDBARSIZES {
    LONG cyBar;        // the bar, from the input line to the pane
    LONG cyControl;    // each control's height
    LONG cxGap;        // between two controls, and at the bar's ends
    LONG cxText;       // the entry field, where the window is wide enough
    LONG cxTextLeast;  // the entry field in a narrow window
    LONG cxPrevious;   // "Previous"
    LONG cxNext;       // "Next"
    LONG cxCount;      // "3 of 17"
    LONG cxClose;      // "×"
};

static void QueryFindBarSizes(HWND hwndClient, FINDBARSIZES* psz) {
    HWND hwndText = WinWindowFromID(hwndClient, ID_FINDTEXT);
    FONTMETRICS fm;
    fm.lEmHeight = 16;
    HPS hps = WinGetPS(hwndText ? hwndText : WinWindowFromID(hwndClient, ID_INPUT));
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    LONG em = fm.lEmHeight;
    LONG lScale = WinQuerySysValue(hwndClient, SV_WINDOWSCALE);
    LONG cxPad = ScaledPixels(16, lScale);  // a button's room beside its label, both sides
    psz->cyControl = em + ScaledPixels(8, lScale);
    psz->cyBar = psz->cyControl + ScaledPixels(8, lScale);
    psz->cxGap = ScaledPixels(5, lScale);
    psz->cxText = 13 * em + cxPad;
    psz->cxTextLeast = 4 * em + cxPad;
    psz->cxPrevious = 5 * em + cxPad;
    psz->cxNext = 3 * em + cxPad;
    psz->cxCount = 8 * em;
    psz->cxClose = em + cxPad;
}

LONG FindBarHeight(HWND hwndClient) {
    if (!fFindBarOpen) return 0;
    FINDBARSIZES sz;
    QueryFindBarSizes(hwndClient, &sz);
    return sz.cyBar;
}

static void PlaceControl(HWND hwndClient, ULONG id, LONG* px, LONG y, LONG cx, LONG cy, LONG cxGap) {
    WinSetWindowPos(WinWindowFromID(hwndClient, id), HWND_TOP, *px, y, cx, cy, SWP_SIZE | SWP_MOVE);
    *px += cx + cxGap;
}

void LayoutFindBar(HWND hwndClient, LONG y, LONG cx) {
    if (!fFindBarOpen) return;
    FINDBARSIZES sz;
    QueryFindBarSizes(hwndClient, &sz);
    LONG yControl = y + (sz.cyBar - sz.cyControl) / 2;
    // In a narrow window the field gives up room first, so that the count
    // stays whole, and then the count, so that the close button covers none of it.
    LONG cxRest = 6 * sz.cxGap + sz.cxPrevious + sz.cxNext + sz.cxCount + sz.cxClose;
    LONG cxText = cx - cxRest < sz.cxText ? cx - cxRest : sz.cxText;
    if (cxText < sz.cxTextLeast) cxText = sz.cxTextLeast;
    LONG x = sz.cxGap;
    PlaceControl(hwndClient, ID_FINDTEXT, &x, yControl, cxText, sz.cyControl, sz.cxGap);
    PlaceControl(hwndClient, ID_FINDPREVIOUS, &x, yControl, sz.cxPrevious, sz.cyControl, sz.cxGap);
    PlaceControl(hwndClient, ID_FINDNEXT, &x, yControl, sz.cxNext, sz.cyControl, sz.cxGap);
    LONG xClose = cx - sz.cxGap - sz.cxClose;
    LONG cxCount = xClose - sz.cxGap - x < sz.cxCount ? xClose - sz.cxGap - x : sz.cxCount;
    PlaceControl(hwndClient, ID_FINDCOUNT, &x, yControl, cxCount > 0 ? cxCount : 0, sz.cyControl, sz.cxGap);
    PlaceControl(hwndClient, ID_FINDCLOSE, &xClose, yControl, sz.cxClose, sz.cyControl, sz.cxGap);
}

static void MakeControl(HWND hwndClient, PCSZ pszClass, PCSZ pszText, ULONG flStyle, ULONG id) {
    WinCreateWindow(hwndClient, pszClass, pszText, flStyle, 0, 0, 0, 0, hwndClient, HWND_TOP, id, nullptr, nullptr);
}

// What a screen reader calls a control that shows no words for itself.
static void NameControl(HWND hwndClient, ULONG id, PCSZ pszName) {
    WinSetPresParam(WinWindowFromID(hwndClient, id), PP_ACCESSNAME, ULONG(strlen(pszName) + 1),
                    const_cast<char*>(pszName));
}

static void MakeFindBar(HWND hwndClient) {
    if (WinWindowFromID(hwndClient, ID_FINDTEXT)) return;
    MakeControl(hwndClient, WC_ENTRYFIELD, "", WS_TABSTOP | ES_MARGIN | ES_AUTOSCROLL, ID_FINDTEXT);
    // Clicks leave the focus in the entry field, where typing goes on.
    MakeControl(hwndClient, WC_BUTTON, "Previous", BS_PUSHBUTTON | BS_NOPOINTERFOCUS, ID_FINDPREVIOUS);
    MakeControl(hwndClient, WC_BUTTON, "Next", BS_PUSHBUTTON | BS_NOPOINTERFOCUS, ID_FINDNEXT);
    MakeControl(hwndClient, WC_STATIC, "", SS_TEXT | DT_LEFT | DT_VCENTER, ID_FINDCOUNT);
    MakeControl(hwndClient, WC_BUTTON, "\xC3\x97", BS_PUSHBUTTON | BS_NOPOINTERFOCUS, ID_FINDCLOSE);
    NameControl(hwndClient, ID_FINDTEXT, "Find");
    NameControl(hwndClient, ID_FINDCLOSE, "Close");
}

static void ShowFindBar(HWND hwndClient, BOOL fShow) {
    static const ULONG aid[] = {ID_FINDTEXT, ID_FINDPREVIOUS, ID_FINDNEXT, ID_FINDCOUNT, ID_FINDCLOSE};
    for (ULONG id : aid) WinShowWindow(WinWindowFromID(hwndClient, id), fShow);
    fFindBarOpen = fShow;
    LayoutConsole(hwndClient);
}

BOOL FindBarIsOpen(void) { return fFindBarOpen; }

// "3 of 17"; "No matches" for text found nowhere; nothing while nothing is looked for.
MRESULT ShowFindCount(HWND hwndClient) {
    HWND hwndCount = WinWindowFromID(hwndClient, ID_FINDCOUNT);
    if (!hwndCount) return MRFROMLONG(0);
    ULONG ulCurrent = 0;
    ULONG cMatches = ULONG(LONGFROMMR(
        WinSendMsg(WinWindowFromID(hwndClient, ID_OUTPUT), MLM_QUERYFINDMATCHES, MPFROMP(&ulCurrent), MPVOID)));
    CHAR achCount[64] = "";
    if (cMatches) snprintf(achCount, sizeof achCount, "%u of %u", unsigned(ulCurrent), unsigned(cMatches));
    else if (WinQueryWindowTextLength(WinWindowFromID(hwndClient, ID_FINDTEXT)) > 0)
        snprintf(achCount, sizeof achCount, "No matches");
    WinSetWindowText(hwndCount, achCount);
    // The field says the count too, so a screen reader tells it as the user types.
    WinSetPresParam(WinWindowFromID(hwndClient, ID_FINDTEXT), PP_ACCESSDESCRIPTION, ULONG(strlen(achCount) + 1),
                    achCount);
    return MRFROMLONG(0);
}

// Typing finds as it goes.
MRESULT FindTextChanged(HWND hwndClient) {
    if (!fFindBarOpen) return MRFROMLONG(0);
    CHAR achText[CCH_FIND_TEXT];
    achText[0] = 0;
    WinQueryWindowText(WinWindowFromID(hwndClient, ID_FINDTEXT), sizeof achText, achText);
    WinSendMsg(WinWindowFromID(hwndClient, ID_OUTPUT), MLM_SETFINDTEXT, MPFROMP(achText), MPVOID);
    return ShowFindCount(hwndClient);
}

MRESULT OpenFindBar(HWND hwndClient) {
    MakeFindBar(hwndClient);
    HWND hwndText = WinWindowFromID(hwndClient, ID_FINDTEXT);
    if (!fFindBarOpen) ShowFindBar(hwndClient, TRUE);
    WinSetFocus(HWND_DESKTOP, hwndText);
    // What was looked for last is found again, and typing replaces it.
    WinSendMsg(hwndText, EM_SETSEL, MPFROM2SHORT(0, 0xFFFF), MPVOID);
    return FindTextChanged(hwndClient);
}

MRESULT CloseFindBar(HWND hwndClient) {
    if (!fFindBarOpen) return MRFROMLONG(0);
    WinSendMsg(WinWindowFromID(hwndClient, ID_OUTPUT), MLM_SETFINDTEXT, MPVOID, MPVOID);
    ShowFindBar(hwndClient, FALSE);
    WinSetFocus(HWND_DESKTOP, WinWindowFromID(hwndClient, ID_INPUT));
    return MRFROMLONG(0);
}

MRESULT FindAgain(HWND hwndClient, BOOL fForward) {
    if (!fFindBarOpen) return MRFROMLONG(0);
    WinSendMsg(WinWindowFromID(hwndClient, ID_OUTPUT), MLM_FINDNEXT, MPFROMLONG(fForward), MPVOID);
    return ShowFindCount(hwndClient);
}

// Enter and Shift+Enter in the bar's field, F3 and Shift+F3 anywhere while
// the bar is open, go to the next or previous match; Escape in the field
// closes the bar.
BOOL FindBarKey(HWND hwndClient, MPARAM mp1, MPARAM mp2) {
    USHORT fs = SHORT1FROMMP(mp1);
    USHORT vk = SHORT2FROMMP(mp2);
    if (!fFindBarOpen || !(fs & KC_VIRTUALKEY) || (fs & (KC_KEYUP | KC_CTRL | KC_ALT))) return FALSE;
    BOOL fInField = WinQueryFocus(HWND_DESKTOP) == WinWindowFromID(hwndClient, ID_FINDTEXT);
    if (vk == VK_F1 + 2 || (fInField && (vk == VK_NEWLINE || vk == VK_ENTER))) {
        FindAgain(hwndClient, !(fs & KC_SHIFT));
        return TRUE;
    }
    if (fInField && vk == VK_ESC) {
        CloseFindBar(hwndClient);
        return TRUE;
    }
    return FALSE;
}
