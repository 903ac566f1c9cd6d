// What windows and dialogs do with the messages their procedures leave.
#include <algorithm>
#include <cstring>

#include "platform/pm/core/window.h"

using namespace pm;

static MRESULT SetParams(Window* w, const WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if (wp->fsStatus & WPM_TEXT) w->text = wp->pszText ? std::string(wp->pszText, std::strlen(wp->pszText)) : "";
    return MRFROMLONG(TRUE);
}

static MRESULT QueryParams(Window* w, WNDPARAMS* wp) {
    if (!wp) return MRFROMLONG(FALSE);
    if ((wp->fsStatus & WPM_TEXT) && wp->pszText && wp->cchText > 0) {
        std::size_t n = std::min<std::size_t>(w->text.size(), wp->cchText - 1);
        std::memcpy(wp->pszText, w->text.data(), n);
        wp->pszText[n] = 0;
        wp->cchText = ULONG(n);
    } else if (wp->fsStatus & WPM_CCHTEXT) {
        wp->cchText = ULONG(w->text.size());
    }
    return MRFROMLONG(TRUE);
}

MRESULT WinDefWindowProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(0);
    switch (msg) {
    case WM_CLOSE: WinPostMsg(hwnd, WM_QUIT, MPVOID, MPVOID); return MRFROMLONG(0);
    case WM_PAINT: {
        HPS hps = WinBeginPaint(hwnd, 0, nullptr);
        WinEndPaint(hps);
        return MRFROMLONG(0);
    }
    case WM_ERASEBACKGROUND: return MRFROMLONG(FALSE);
    case WM_CALCVALIDRECTS: return MRFROMLONG(CVR_ALIGNLEFT | CVR_ALIGNTOP);
    case WM_SETWINDOWPARAMS: return SetParams(w, static_cast<const WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_QUERYWINDOWPARAMS: return QueryParams(w, static_cast<WNDPARAMS*>(PVOIDFROMMP(mp1)));
    case WM_CHAR:
        // Keys a window leaves go to its owner, up to the frame.
        if (w->owner && w->owner != HWND_DESKTOP && Find(w->owner)) return WinSendMsg(w->owner, msg, mp1, mp2);
        return MRFROMLONG(FALSE);
    default: return MRFROMLONG(0);
    }
}

// Tab and Shift+Tab move the focus between the dialog's tab stops.
static bool MoveBetweenTabStops(HWND dlg, bool back) {
    std::vector<HWND> stops;
    auto collect = [&](auto&& self, HWND h) -> void {
        Window* w = Find(h);
        if (!w) return;
        for (HWND k : w->children) {
            Window* c = Find(k);
            if (c && (c->style & WS_TABSTOP) && (c->style & WS_VISIBLE)) stops.push_back(k);
            self(self, k);
        }
    };
    collect(collect, dlg);
    if (stops.size() < 2) return false;
    auto it = std::find(stops.begin(), stops.end(), WinQueryFocus(HWND_DESKTOP));
    std::size_t i = it == stops.end() ? 0 : std::size_t(it - stops.begin());
    i = back ? (i + stops.size() - 1) % stops.size() : (i + 1) % stops.size();
    WinSetFocus(HWND_DESKTOP, stops[i]);
    return true;
}

// The dialog's enabled, visible BS_DEFAULT push button, 0 when it has none.
static HWND DefaultButton(HWND hwnd) {
    Window* w = Find(hwnd);
    if (!w) return 0;
    for (HWND k : w->children) {
        Window* c = Find(k);
        if (!c) continue;
        if (c->cls && c->cls->name == WC_BUTTON && (c->style & BS_DEFAULT) && (c->style & WS_VISIBLE) &&
            !(c->style & WS_DISABLED))
            return k;
        if (HWND d = DefaultButton(k)) return d;
    }
    return 0;
}

// Keys the dialog's items leave: Tab and Shift+Tab move between the tab
// stops, Enter clicks the default button, Escape is Cancel.
static MRESULT DialogKey(HWND hwnd, MPARAM mp1, MPARAM mp2) {
    const USHORT fl = SHORT1FROMMP(mp1);
    const USHORT vk = SHORT2FROMMP(mp2);
    if ((fl & KC_KEYUP) || !(fl & KC_VIRTUALKEY) || (fl & (KC_CTRL | KC_ALT))) return MRFROMLONG(FALSE);
    switch (vk) {
    case VK_TAB:
    case VK_BACKTAB: return MRFROMLONG(MoveBetweenTabStops(hwnd, (fl & KC_SHIFT) || vk == VK_BACKTAB));
    case VK_NEWLINE:
    case VK_ENTER:
        if (HWND button = DefaultButton(hwnd)) return WinSendMsg(button, BM_CLICK, MPVOID, MPVOID);
        return MRFROMLONG(FALSE);
    case VK_ESC:
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(TRUE);
    default: return MRFROMLONG(FALSE);
    }
}

// A modal dialog (WinProcessDlg) ends with the command's id; the window
// manager's close button is Cancel.  A modeless one, such as a program's
// main window loaded from a template, is left to its procedure and frame.
MRESULT WinDefDlgProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    Window* w = Find(hwnd);
    if (!w) return MRFROMLONG(0);
    switch (msg) {
    case WM_INITDLG: return MRFROMLONG(FALSE);  // the window system sets the focus
    case WM_CHAR: return DialogKey(hwnd, mp1, mp2);
    case WM_COMMAND:
        if (!w->modal) break;
        WinDismissDlg(hwnd, SHORT1FROMMP(mp1));
        return MRFROMLONG(0);
    case WM_CLOSE:
        if (!w->modal) break;
        WinPostMsg(hwnd, WM_COMMAND, MPFROMSHORT(DID_CANCEL), MPFROM2SHORT(CMDSRC_OTHER, FALSE));
        return MRFROMLONG(0);
    default: break;
    }
    return w->cls && w->cls->proc ? w->cls->proc(hwnd, msg, mp1, mp2) : WinDefWindowProc(hwnd, msg, mp1, mp2);
}
