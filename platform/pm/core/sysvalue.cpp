// System values: the metrics a program lays its own windows out by, at the
// scale of the window it asks for.
#include <cmath>

#include "platform/pm/core/look.h"

LONG WinQuerySysValue(HWND hwnd, LONG iSysValue) {
    // The desktop, being no window of ours, has the scale the next top-level window gets.
    switch (iSysValue) {
    case SV_CXBORDER:
    case SV_CYBORDER: return pm::StrokeWidth(hwnd);
    case SV_WINDOWSCALE: return LONG(std::lround(pm::Scale(hwnd) * 100));
    default: return 0;
    }
}
