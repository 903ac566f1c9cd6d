// Writing a decoded pointer as an SVG image, for the scalable size of
// desktop icon themes.
#pragma once

#include <string>

#include "platform/rc/resources.h"

namespace rc {

// The icon's pixels as unit squares on a cx x cy view box, one path per
// colour (so neighbouring squares of a colour meet without a seam when drawn
// smooth), transparent pixels left out and partly transparent ones given
// their opacity.  An icon with no pixels, or fewer or more than cx * cy,
// gives an empty string.
std::string EncodeSvg(const Icon& icon);

}  // namespace rc
