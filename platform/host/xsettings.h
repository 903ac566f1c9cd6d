// The desktop's settings as an X settings manager publishes them: a
// property of bytes that any client may have written, read defensively.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "platform/host/host.h"

namespace host {

// One setting: an integer, a string or a colour (as 0xRRGGBB, alpha dropped).
struct XSetting {
    enum Type { Integer, String, Colour };
    Type type = Integer;
    long integer = 0;  // Integer and Colour
    std::string text;  // String
};

// The settings in the property's bytes, by name.  A truncated or malformed
// property gives the settings read before the fault (none when its header
// is bad); nothing in the bytes is trusted for a length.
std::map<std::string, XSetting> ParseXSettings(std::string_view bytes);

// What the settings say of the look: the window scale (the scaling factor
// with the dpi, which desktops give in 1024ths of a dot per inch), and
// whether the theme is dark.
Look LookFromXSettings(const std::map<std::string, XSetting>& settings);

}  // namespace host
