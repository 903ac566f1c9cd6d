// Reading the editable text form of an icon (described in compiler.h).
#include <fstream>
#include <map>
#include <sstream>

#include "tools/pmrc/compiler.h"

namespace rc {

namespace {

// Parses the icon text line by line in two phases. Until the 'pixels' line, colour lines fill the
// palette and a map from key to palette index; after it, each remaining line is a row whose keys
// are looked up in that map. The colours must therefore come first, and nothing leads back to the
// first phase. The first fault throws, so a returned image has exactly 32 x 32 pixels.
constexpr int kIconSide = 32;  // window icons are 32 x 32
constexpr char kTransparentKey = '.';

std::string Trimmed(const std::string& line) {
    // Including \r lets files with Windows line ends, opened in binary mode, read the same.
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    const size_t last = line.find_last_not_of(" \t\r");
    return line.substr(first, last - first + 1);
}

bool ParseRgb(const std::string& hex, uint32_t& rgb) {
    if (hex.size() != 6) return false;
    rgb = 0;
    for (char c : hex) {
        unsigned digit;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        else return false;
        // Each digit moves the earlier ones up four bits: FF8000 grows from 0xF through 0xFF and
        // 0xFF8 to 0xFF8000. Six digits leave the top byte zero.
        rgb = rgb << 4 | digit;
    }
    return true;
}

}  // namespace

IconImage ReadIconSource(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw CompileError({path, 0}, "cannot read the icon file");

    IconImage image;
    image.cx = image.cy = kIconSide;
    std::map<char, int> indexOfKey;  // palette key -> palette index
    bool inPixels = false;
    int rows = 0;
    int lineNumber = 0;
    std::string line;
    while (std::getline(in, line)) {
        const SourceLocation where{path, ++lineNumber};
        const std::string text = Trimmed(line.substr(0, line.find('#')));  // '#' is never a key
        if (text.empty()) continue;

        if (!inPixels) {
            std::istringstream words(text);
            std::string keyword, key, hex, rest;
            words >> keyword;
            // With a further word on the line the test fails, and the line is rejected by the
            // keyword check below.
            if (keyword == "pixels" && !(words >> rest)) {
                if (indexOfKey.empty()) throw CompileError(where, "pixels before any colour");
                inPixels = true;
                continue;
            }
            if (keyword != "colour") throw CompileError(where, "expected 'colour KEY RRGGBB' or 'pixels'");
            if (!(words >> key >> hex) || (words >> rest)) throw CompileError(where, "expected 'colour KEY RRGGBB'");
            if (key.size() != 1 || key[0] == kTransparentKey || key[0] == '#')
                throw CompileError(where, "a colour key is one character other than '.' and '#'");
            uint32_t rgb = 0;
            if (!ParseRgb(hex, rgb)) throw CompileError(where, "colour '" + hex + "' is not six hex digits RRGGBB");
            if (indexOfKey.count(key[0]) != 0) throw CompileError(where, "key '" + key + "' is used twice");
            if (indexOfKey.size() == image.palette.size()) throw CompileError(where, "more than 16 colours");
            // Indexes follow the order of the colour lines, from 0; the size check above keeps
            // them below 16.
            const int index = static_cast<int>(indexOfKey.size());
            indexOfKey[key[0]] = index;
            image.palette[static_cast<size_t>(index)] = rgb;
            continue;
        }

        if (rows == kIconSide) throw CompileError(where, "more than 32 rows of pixels");
        // Checked before anything is stored. A colour line placed after 'pixels' also ends up
        // here, as a row of the wrong length.
        if (text.size() != kIconSide)
            throw CompileError(where, "row " + std::to_string(rows + 1) + " has " + std::to_string(text.size()) +
                                          " pixels; rows are 32 wide");
        for (size_t x = 0; x < text.size(); ++x) {
            const char key = text[x];
            if (key == kTransparentKey) {
                image.pixels.push_back(IconImage::kTransparent);
                continue;
            }
            auto found = indexOfKey.find(key);
            if (found == indexOfKey.end())
                throw CompileError(
                    where, std::string("'") + key + "' in column " + std::to_string(x + 1) + " is not a colour key");
            image.pixels.push_back(found->second);
        }
        ++rows;
    }
    // Blames the last line read; for an empty file that is 0, which CompileError leaves out of its
    // text.
    if (!inPixels) throw CompileError({path, lineNumber}, "no 'pixels' section");
    if (rows != kIconSide)
        throw CompileError({path, lineNumber}, "only " + std::to_string(rows) + " rows of pixels; icons have 32");
    return image;
}

}  // namespace rc
