// The output pane above the input line; the input line exactly one em high,
// a border line's height of client between them, and the find bar there
// too while it is open.
#include "window/console.h"

void LayoutConsole(HWND hwndClient) {
    SWP swpClient;
    SWP swpInput;
    FONTMETRICS fm;
    HWND hwndInput = WinWindowFromID(hwndClient, ID_INPUT);
    HWND hwndOutput = WinWindowFromID(hwndClient, ID_OUTPUT);

    WinQueryWindowPos(hwndClient, &swpClient);
    if (!WinQueryWindowPos(hwndInput, &swpInput)) return;
    // Metrics that cannot be read leave the line at the height it has.
    fm.lEmHeight = swpInput.cy;
    HPS hps = WinGetPS(hwndInput);
    GpiQueryFontMetrics(hps, sizeof fm, &fm);
    WinReleasePS(hps);
    LONG h = fm.lEmHeight;
    LONG cyGap = WinQuerySysValue(hwndClient, SV_CYBORDER);

    // The find bar, while open, stands between them.
    LONG cyBar = FindBarHeight(hwndClient);
    WinSetWindowPos(hwndInput, HWND_TOP, 0, 0, swpClient.cx, h, SWP_SIZE | SWP_MOVE);
    LayoutFindBar(hwndClient, h + cyGap, swpClient.cx);
    WinSetWindowPos(hwndOutput, HWND_TOP, 0, h + cyGap + cyBar, swpClient.cx, swpClient.cy - h - cyGap - cyBar,
                    SWP_SIZE | SWP_MOVE);
}

LONG ScaledPixels(LONG cxAtOne, LONG lScale) { return (cxAtOne * lScale + 50) / 100; }
