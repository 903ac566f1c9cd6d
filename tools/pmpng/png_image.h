// Writing a decoded pointer as a PNG image, for places outside the window
// system that want the program's icon as a file (desktop icon themes).
//
// The image is 8-bit RGBA, not interlaced, every row with filter 0, and the
// zlib stream holds the rows in stored (uncompressed) deflate blocks.  A
// 32 x 32 icon is 4 KB that way, and no compression library is needed.
#pragma once

#include <vector>

#include "platform/rc/resources.h"

namespace rc {

// The complete PNG file for the icon: signature, IHDR, IDAT, IEND.
// Transparent pixels (alpha 0) stay transparent.  An icon with no pixels,
// or fewer or more than cx * cy, gives an empty vector.
std::vector<unsigned char> EncodePng(const Icon& icon);

}  // namespace rc
