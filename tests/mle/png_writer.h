// Writes a surface as a PNG, to look at what the control drew (set
// MLE_PICTURES=DIR when running the control tests).
#pragma once

#include <string>

#include "platform/gpi/gpi.h"

namespace mle_test {

// Uncompressed (stored deflate blocks), the right way up.
bool WritePng(const std::string& path, const gpi::Surface& surface);

}  // namespace mle_test
