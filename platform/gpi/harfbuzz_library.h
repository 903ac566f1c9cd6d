// HarfBuzz, loaded when the first stretch of text needs shaping (see
// harfbuzz_library.cpp).
#pragma once

namespace gpi {

// Whether HarfBuzz could be loaded; the first call loads it.
bool ShaperLoaded();

}  // namespace gpi
