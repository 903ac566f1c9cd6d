// DecodeChar for callers outside the drawing loops.
#include "platform/gpi/utf8.h"

namespace gpi {

Char DecodeChar(std::string_view text) { return DecodeUtf8(text.data(), text.size()); }

}  // namespace gpi
