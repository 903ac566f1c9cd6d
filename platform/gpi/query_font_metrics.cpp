// GpiQueryFontMetrics: the metrics of a presentation space's font.
#include <algorithm>
#include <cstring>

#include "platform/api/gpi.h"
#include "platform/gpi/gpi.h"

BOOL GpiQueryFontMetrics(HPS hps, LONG cb, PFONTMETRICS metrics) {
    gpi::PS* ps = gpi::FromHandle(hps);
    if (!ps || !metrics) return FALSE;
    FONTMETRICS all;
    gpi::FillMetrics(ps->font ? ps->font : gpi::DefaultFont(), &all);
    // A cb of zero or less copies nothing yet still returns TRUE; a smaller cb gets just the
    // leading bytes, a larger one stops at the structure's size.
    std::size_t bytes = std::min<std::size_t>(cb > 0 ? std::size_t(cb) : 0, sizeof all);
    std::memcpy(metrics, &all, bytes);
    return TRUE;
}
