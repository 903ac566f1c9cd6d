// Reading the settings property.  Its layout: a byte order byte, three
// unused, a serial and a count (32 bits each), then each setting: its
// type byte, an unused byte, the name's length (16 bits), the name padded
// to 4 bytes, the serial of its last change (32 bits), and its value: a
// 32-bit integer; a 32-bit length and the bytes padded to 4; or four
// 16-bit channels red, green, blue, alpha.
#include "platform/host/xsettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace host {

namespace {

constexpr std::size_t kMaxSettings = 4096;  // a count beyond this is a fault, not a desktop

class Reader {
public:
    Reader(std::string_view bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}
    bool Has(std::size_t n) const { return n <= bytes.size() - at; }
    std::uint32_t Take(int width) {
        std::uint32_t v = 0;
        for (int i = 0; i < width; ++i) {
            const std::uint32_t b = std::uint8_t(bytes[at + std::size_t(i)]);
            v |= bigEndian ? b << (8 * (width - 1 - i)) : b << (8 * i);
        }
        at += std::size_t(width);
        return v;
    }
    std::string_view Bytes(std::size_t n) {
        std::string_view v = bytes.substr(at, n);
        at += n;
        return v;
    }
    void Skip(std::size_t n) { at += n; }

private:
    std::string_view bytes;
    bool bigEndian;
    std::size_t at = 0;
};

std::size_t Padded(std::size_t n) { return (n + 3) & ~std::size_t(3); }

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() &&
           std::equal(end.begin(), end.end(), text.end() - std::ptrdiff_t(end.size()),
                      [](char e, char t) { return std::tolower(static_cast<unsigned char>(t)) == e; });
}

}  // namespace

std::map<std::string, XSetting> ParseXSettings(std::string_view bytes) {
    std::map<std::string, XSetting> settings;
    if (bytes.size() < 12 || (bytes[0] != 0 && bytes[0] != 1)) return settings;
    Reader r(bytes, bytes[0] == 1);
    r.Skip(4);
    r.Take(4);  // serial
    const std::uint32_t count = r.Take(4);
    for (std::uint32_t i = 0; i < count && i < kMaxSettings; ++i) {
        if (!r.Has(4)) break;
        const std::uint32_t type = r.Take(1);
        r.Skip(1);
        const std::size_t nameLength = r.Take(2);
        if (!r.Has(Padded(nameLength) + 4)) break;
        std::string name(r.Bytes(nameLength));
        r.Skip(Padded(nameLength) - nameLength);
        r.Take(4);  // last change
        XSetting s;
        if (type == 0) {
            if (!r.Has(4)) break;
            s.type = XSetting::Integer;
            s.integer = long(std::int32_t(r.Take(4)));
        } else if (type == 1) {
            if (!r.Has(4)) break;
            const std::size_t length = r.Take(4);
            if (!r.Has(Padded(length))) break;
            s.type = XSetting::String;
            s.text = std::string(r.Bytes(length));
            r.Skip(Padded(length) - length);
        } else if (type == 2) {
            if (!r.Has(8)) break;
            s.type = XSetting::Colour;
            const std::uint32_t red = r.Take(2), green = r.Take(2), blue = r.Take(2);
            r.Take(2);
            s.integer = long(((red >> 8) << 16) | ((green >> 8) << 8) | (blue >> 8));
        } else {
            break;  // an unknown type has an unknown length: nothing after it can be read
        }
        settings[name] = std::move(s);
    }
    return settings;
}

Look LookFromXSettings(const std::map<std::string, XSetting>& settings) {
    Look look;
    auto integer = [&](const char* name, long& out) {
        auto found = settings.find(name);
        if (found == settings.end() || found->second.type != XSetting::Integer) return false;
        out = found->second.integer;
        return true;
    };
    long factor = 0, dpi1024 = 0;
    const bool hasFactor = integer("Gdk/WindowScalingFactor", factor) && factor >= 1;
    const bool hasDpi = integer("Xft/DPI", dpi1024) && dpi1024 > 0;
    const double windowScale = hasFactor ? double(factor) : 1.0;
    const double dpiScale = hasDpi ? double(dpi1024) / 1024.0 / 96.0 : 0.0;
    // Desktops either give the dpi with the window scale in it (192 at a
    // factor of 2) or the dpi of one scaled pixel (96 at 2): the larger
    // reading is the one meant.
    if (hasDpi) look.scale = dpiScale >= windowScale ? dpiScale : windowScale * dpiScale;
    else if (hasFactor) look.scale = windowScale;
    if (look.scale > 0 && !std::isfinite(look.scale)) look.scale = 0;

    long prefer = 0;
    if (integer("Gtk/ApplicationPreferDarkTheme", prefer) && prefer) look.dark = 1;
    auto theme = settings.find("Net/ThemeName");
    if (look.dark < 0 && theme != settings.end() && theme->second.type == XSetting::String)
        look.dark = EndsWith(theme->second.text, "-dark") ? 1 : 0;
    return look;
}

}  // namespace host
