// Writes a window's pixels as a PNG, to look at what a test drew.
#pragma once

#include <string>

#include "platform/gpi/gpi.h"

namespace entryfield_test {

// Uncompressed PNG (stored deflate blocks): small code, no library.  Row 0
// of the surface is its bottom row; the picture is the right way up, each
// pixel a scale x scale square so that single pixels can be seen.
bool WritePng(const std::string& path, const gpi::Surface& surface, int scale = 1);

}  // namespace entryfield_test
