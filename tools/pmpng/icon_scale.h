// Fitting a pixel-art icon to the square sizes desktop icon themes ask for.
#pragma once

#include "platform/rc/resources.h"

namespace rc {

// The icon on a size x size canvas: scaled by the largest whole factor that
// fits, or, when it is larger than size, shrunk by the smallest whole divisor
// that fits, nearest neighbour either way so every pixel stays a sharp block;
// then centred, with transparent pixels round it.  A size below 1 or an icon
// without pixels gives an icon without pixels.
Icon FitIcon(const Icon& icon, int size);

}  // namespace rc
