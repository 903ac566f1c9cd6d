// Opening fonts by "size.Face": each (face, size, dpi) is loaded once and
// kept for the life of the process.
#include <cctype>
#include <map>
#include <tuple>

#include "platform/gpi/font.h"

namespace gpi {

namespace {
std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}
}  // namespace

Font* OpenFont(std::string_view nameSize) {
    FontRequest request;
    if (!ParseFontName(nameSize, &request)) return nullptr;
    const int dpi = Dpi();
    // By the name asked for (fontconfig ignores case), and by the file found,
    // so "12.Courier" and the face it resolves to share one Font (synthetic
    // bold or slant make a face of their own).  Never destroyed: fonts stay
    // valid until the process is gone, even for threads still drawing at exit.
    struct Cache {
        std::map<std::tuple<std::string, int, int>, Font*> byRequest;  // (face, points, dpi)
        std::map<std::tuple<std::string, int, bool, bool, int, int>, Font*>
            byFile;  // (file, index, bold, slant, points, dpi)
    };
    static Cache& cache = *new Cache;
    auto& byRequest = cache.byRequest;
    auto& byFile = cache.byFile;
    std::lock_guard<std::mutex> hold(FontLock());
    auto requestKey = std::make_tuple(Lowered(request.face), request.points, dpi);
    if (auto found = byRequest.find(requestKey); found != byRequest.end()) return found->second;
    Font* font = nullptr;
    FaceFile file;
    if (MatchFace(request.face, &file)) {
        auto fileKey = std::make_tuple(file.path, file.index, file.embolden, file.hasMatrix, request.points, dpi);
        if (auto found = byFile.find(fileKey); found != byFile.end()) {
            font = found->second;
        } else {
            font = LoadFont(file, request.points, dpi);
            if (font) byFile.emplace(fileKey, font);
        }
    }
    byRequest.emplace(requestKey, font);
    return font;
}

const char* DefaultFontName() {
    static const std::string name = [] {
        std::lock_guard<std::mutex> hold(FontLock());
        return "10." + MonospaceFamily();
    }();
    return name.c_str();
}

Font* DefaultFont() { return OpenFont(DefaultFontName()); }

}  // namespace gpi
