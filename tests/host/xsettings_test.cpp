// The settings manager's property, as a desktop writes it and as a faulty
// or hostile client might: the look read from it, and no fault on bad bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/host/xsettings.h"

namespace {

// Builds a property in the given byte order.
class Property {
public:
    // Writes the 12-byte header: the byte order at offset 0 with three bytes of padding, the
    // serial at 4 and the count at 8. The first setting therefore starts at offset 12, and the
    // offsets in the malformed cases depend on that.
    explicit Property(bool bigEndian = false) : big(bigEndian) {
        bytes += char(big ? 1 : 0);
        bytes += std::string(3, '\0');
        Put(4, 7);  // serial
        Put(4, 0);  // count, set by Count
    }
    Property& Integer(const std::string& name, std::int32_t value) {
        Head(0, name);
        Put(4, std::uint32_t(value));
        return Count();
    }
    Property& String(const std::string& name, const std::string& value) {
        Head(1, name);
        Put(4, std::uint32_t(value.size()));
        bytes += value;
        Pad();
        return Count();
    }
    Property& Colour(const std::string& name, std::uint16_t r, std::uint16_t g, std::uint16_t b) {
        Head(2, name);
        Put(2, r), Put(2, g), Put(2, b), Put(2, 0xFFFF);
        return Count();
    }
    std::string bytes;

private:
    void Put(int width, std::uint32_t v) {
        // Writes the low width bytes of v. Put(2, 0x0102) gives 01 02 in big-endian order, by
        // shifts of 8 and 0, and 02 01 in little-endian order, by shifts of 0 and 8.
        for (int i = 0; i < width; ++i) bytes += char(big ? (v >> (8 * (width - 1 - i))) : (v >> (8 * i)));
    }
    // Pads the whole property, not the last item. The two agree because the header is 12 bytes and
    // each setting ends on a multiple of 4.
    void Pad() {
        while (bytes.size() % 4) bytes += '\0';
    }
    void Head(int type, const std::string& name) {
        bytes += char(type);
        bytes += '\0';
        Put(2, std::uint32_t(name.size()));
        bytes += name;
        Pad();
        Put(4, 1);  // last change
    }
    // Rewrites the count at offset 8 in place, so bytes is a complete property after each setting.
    // A new kind of setting has to end with this too, or its reader is told of one setting fewer.
    Property& Count() {
        std::uint32_t n = ++count;
        for (int i = 0; i < 4; ++i) bytes[8 + std::size_t(i)] = char(big ? (n >> (8 * (3 - i))) : (n >> (8 * i)));
        return *this;
    }
    bool big;
    std::uint32_t count = 0;
};

TEST(XSettings, ReadsEachTypeInEitherByteOrder) {
    for (bool big : {false, true}) {
        Property p(big);
        p.Integer("Xft/DPI", 147456).String("Net/ThemeName", "Adwaita-dark").Colour("Gtk/Colour", 0xFFFF, 0x8000, 0);
        auto settings = host::ParseXSettings(p.bytes);
        ASSERT_EQ(settings.size(), 3u) << (big ? "big" : "little") << " endian";
        EXPECT_EQ(settings["Xft/DPI"].integer, 147456);
        EXPECT_EQ(settings["Net/ThemeName"].text, "Adwaita-dark");
        // Each 16-bit channel comes back as its high byte: 0xFFFF, 0x8000 and 0 become FF, 80 and
        // 00.
        EXPECT_EQ(settings["Gtk/Colour"].integer, 0xFF8000);
    }
}

TEST(XSettings, TheLookFromScaleDpiAndTheme) {
    struct Case {
        const char* what;
        long factor;   // 0: not set
        long dpi1024;  // 0: not set
        const char* theme;
        long preferDark;  // -1: not set
        double scale;
        int dark;
    };
    // A dpi counts against 96, so 144 alone gives 1.5. With a factor of 2, a dpi of 192 already
    // holds the factor and the scale stays 2 rather than 4, while 120 is 1.25 times 96 on top of
    // the factor: 2 * 1.25 = 2.5.
    const Case cases[] = {
        {"nothing said", 0, 0, nullptr, -1, 0, -1},
        {"dpi alone, fractional", 0, 144 * 1024, nullptr, -1, 1.5, -1},
        {"factor with the dpi in it", 2, 192 * 1024, nullptr, -1, 2, -1},
        {"factor with a pixel's dpi", 2, 96 * 1024, nullptr, -1, 2, -1},
        {"factor with a pixel's larger text", 2, 120 * 1024, nullptr, -1, 2.5, -1},
        {"factor alone", 3, 0, nullptr, -1, 3, -1},
        {"a factor of 0 says nothing", 0, 0, nullptr, -1, 0, -1},
        {"a dark theme", 0, 0, "Adwaita-dark", -1, 0, 1},
        {"its name in capitals", 0, 0, "Arc-Dark", -1, 0, 1},
        {"a light theme", 0, 0, "Adwaita", -1, 0, 0},
        {"prefer dark over a light theme", 0, 0, "Adwaita", 1, 0, 1},
        {"prefer dark off leaves the theme's word", 0, 0, "Adwaita-dark", 0, 0, 1},
    };
    for (const Case& c : cases) {
        Property p;
        if (c.factor) p.Integer("Gdk/WindowScalingFactor", std::int32_t(c.factor));
        if (c.dpi1024) p.Integer("Xft/DPI", std::int32_t(c.dpi1024));
        if (c.theme) p.String("Net/ThemeName", c.theme);
        if (c.preferDark >= 0) p.Integer("Gtk/ApplicationPreferDarkTheme", std::int32_t(c.preferDark));
        host::Look look = host::LookFromXSettings(host::ParseXSettings(p.bytes));
        EXPECT_DOUBLE_EQ(look.scale, c.scale) << c.what;
        EXPECT_EQ(look.dark, c.dark) << c.what;
    }
}

TEST(XSettings, TruncatedOrMalformedBytesGiveWhatCameBeforeTheFault) {
    Property good;
    good.Integer("Xft/DPI", 192 * 1024).String("Net/ThemeName", "Adwaita-dark");
    // Every prefix: never a fault, never a setting read from beyond the end.
    for (std::size_t n = 0; n <= good.bytes.size(); ++n) {
        auto settings = host::ParseXSettings(std::string_view(good.bytes).substr(0, n));
        EXPECT_LE(settings.size(), 2u);
        if (settings.count("Net/ThemeName")) {
            EXPECT_EQ(settings["Net/ThemeName"].text, "Adwaita-dark");
        }
    }
    struct Case {
        const char* what;
        std::size_t at;
        std::string with;
        std::size_t expected;
    };
    // In good, the first setting has its type at 12, its name's length at 14, the name from 16
    // padded to 24, and its value at 28; the second starts at 32. With the first one's type or
    // name length damaged, the second is not expected either.
    const Case cases[] = {
        {"an unknown byte order", 0, std::string(1, '\x07'), 0},
        {"a count far beyond the settings", 8, std::string("\xFF\xFF\xFF\x7F", 4), 2},
        {"a name longer than the property", 14, std::string("\xFF\xFF", 2), 0},
        {"an unknown type", 12, std::string(1, '\x09'), 0},
    };
    for (const Case& c : cases) {
        std::string bytes = good.bytes;
        bytes.replace(c.at, c.with.size(), c.with);
        EXPECT_EQ(host::ParseXSettings(bytes).size(), c.expected) << c.what;
    }
    Property longString;
    longString.String("Net/ThemeName", "x");
    std::string bytes = longString.bytes;
    // The property ends with x and three bytes of padding, so the length is the four bytes before
    // those. It becomes 0xFFFFFFF0, and adding 16 or more to that in 32 bits wraps to a small
    // number, which would pass a careless bounds check.
    bytes.replace(bytes.size() - 8, 4, std::string("\xF0\xFF\xFF\xFF", 4));  // the string's length
    EXPECT_TRUE(host::ParseXSettings(bytes).empty()) << "a string longer than the property";
}

}  // namespace
