// Writes a surface as a PNG, to look at what the menu drew (set
// MENU_PICTURES=DIR when running the menu tests).
#pragma once

#include <string>

#include "platform/gpi/gpi.h"

namespace menu_test {

// Uncompressed (stored deflate blocks), the right way up.
bool WritePng(const std::string& path, const gpi::Surface& surface);

}  // namespace menu_test
