// Writes what a window drew as a PNG, to look at it: the control and menu
// suites do so when asked through an environment variable.
#pragma once

#include <string>

#include "platform/gpi/gpi.h"

namespace test {

// The surface the right way up, each pixel scale x scale; false when the
// file cannot be written.
bool WritePng(const std::string& path, const gpi::Surface& surface, int scale = 1);

}  // namespace test
