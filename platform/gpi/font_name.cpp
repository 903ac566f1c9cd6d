// Splitting "size.Face" strings.
#include <cctype>

#include "platform/gpi/font.h"

namespace gpi {

namespace {
constexpr int kLargestPoints = 200;

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    return text;
}
}  // namespace

// Splits at the first dot, so the face itself may contain dots: "12.Courier" gives 12 and
// "Courier". On failure the request is left untouched.
bool ParseFontName(std::string_view nameSize, FontRequest* request) {
    std::size_t dot = nameSize.find('.');
    if (dot == std::string_view::npos || dot == 0) return false;
    int points = 0;
    for (char c : nameSize.substr(0, dot)) {
        if (c < '0' || c > '9') return false;
        points = points * 10 + (c - '0');
        // Checked after each digit, so points never exceeds 200 * 10 + 9 and a long run of digits
        // cannot overflow.
        if (points > kLargestPoints) return false;
    }
    if (points <= 0) return false;
    std::string_view face = TrimBlanks(nameSize.substr(dot + 1));
    if (face.empty()) return false;
    request->points = points;
    request->face = std::string(face);
    return true;
}

}  // namespace gpi
