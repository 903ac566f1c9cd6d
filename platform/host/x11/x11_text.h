// Text between UTF-8 and the Latin-1 of X's STRING type.
#pragma once

#include <string>

namespace host::x11 {

// UTF-8 to Latin-1, with "?" for what Latin-1 lacks; true when nothing was lacking.
bool Latin1FromUtf8(const std::string& text, std::string& latin1);
std::string Utf8FromLatin1(const std::string& latin1);

}  // namespace host::x11
