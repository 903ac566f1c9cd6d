// Finding faces with fontconfig: by name, the platform's monospace face, and
// a face that has a character the current one lacks.
#include <fontconfig/fontconfig.h>

#include <cctype>
#include <vector>

#include "platform/gpi/font.h"

namespace gpi {

namespace {

// A style word that may end a face name, and what it asks fontconfig for.
struct StyleWord {
    const char* word;
    int weight;  // FC_WEIGHT_*, or -1 to leave it
    int slant;   // FC_SLANT_*, or -1 to leave it
};
constexpr StyleWord kStyleWords[] = {
    {"bold", FC_WEIGHT_BOLD, -1},         {"italic", -1, FC_SLANT_ITALIC},  {"oblique", -1, FC_SLANT_OBLIQUE},
    {"light", FC_WEIGHT_LIGHT, -1},       {"medium", FC_WEIGHT_MEDIUM, -1}, {"semibold", FC_WEIGHT_SEMIBOLD, -1},
    {"demibold", FC_WEIGHT_DEMIBOLD, -1}, {"black", FC_WEIGHT_BLACK, -1},   {"regular", FC_WEIGHT_REGULAR, -1},
    {"book", FC_WEIGHT_BOOK, -1},
};

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// "DejaVu Sans Bold Italic" -> "DejaVu Sans" with weight bold, slant italic.
// False when the name ends in no style word.
bool StripStyleWords(std::string_view face, std::string* family, int* weight, int* slant) {
    bool stripped = false;
    for (;;) {
        std::size_t blank = face.find_last_of(' ');
        if (blank == std::string_view::npos) break;
        std::string_view last = face.substr(blank + 1);
        const StyleWord* style = nullptr;
        for (const StyleWord& candidate : kStyleWords)
            if (SameIgnoringCase(last, candidate.word)) style = &candidate;
        if (!style) break;
        if (style->weight >= 0) *weight = style->weight;
        if (style->slant >= 0) *slant = style->slant;
        face = face.substr(0, blank);
        while (!face.empty() && face.back() == ' ') face.remove_suffix(1);
        stripped = true;
    }
    *family = std::string(face);
    return stripped && !face.empty();
}

void EnsureFontconfig() {
    static bool ready = FcInit() == FcTrue;
    (void)ready;
}

FcPattern* RequestPattern(const std::string& family, int weight, int slant) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    if (weight >= 0) FcPatternAddInteger(pattern, FC_WEIGHT, weight);
    if (slant >= 0) FcPatternAddInteger(pattern, FC_SLANT, slant);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    return pattern;
}

std::string StringOf(FcPattern* pattern, const char* object) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value) return {};
    return reinterpret_cast<const char*>(value);
}

bool HasFamily(FcPattern* pattern, std::string_view family) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        if (SameIgnoringCase(reinterpret_cast<const char*>(value), family)) return true;
    return false;
}

bool Describe(FcPattern* pattern, FaceFile* found) {
    found->path = StringOf(pattern, FC_FILE);
    if (found->path.empty()) return false;
    int index = 0;
    if (FcPatternGetInteger(pattern, FC_INDEX, 0, &index) != FcResultMatch) index = 0;
    found->index = index;
    found->family = StringOf(pattern, FC_FAMILY);
    found->fullName = StringOf(pattern, FC_FULLNAME);
    if (found->fullName.empty()) {
        std::string style = StringOf(pattern, FC_STYLE);
        found->fullName = found->family;
        if (!style.empty() && style != "Regular" && style != "Book") found->fullName += " " + style;
    }
    FcBool embolden = FcFalse;
    found->embolden = FcPatternGetBool(pattern, FC_EMBOLDEN, 0, &embolden) == FcResultMatch && embolden;
    FcMatrix* matrix = nullptr;
    found->hasMatrix = FcPatternGetMatrix(pattern, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix;
    if (found->hasMatrix) {
        found->matrix.xx = FT_Fixed(matrix->xx * 0x10000);
        found->matrix.xy = FT_Fixed(matrix->xy * 0x10000);
        found->matrix.yx = FT_Fixed(matrix->yx * 0x10000);
        found->matrix.yy = FT_Fixed(matrix->yy * 0x10000);
    }
    return true;
}

// The best match for a request, ready to load (fontconfig's substitutions applied).
FcPattern* Match(const std::string& family, int weight, int slant) {
    EnsureFontconfig();
    FcPattern* pattern = RequestPattern(family, weight, slant);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    return match;
}

}  // namespace

bool MatchFace(std::string_view face, FaceFile* found) {
    FcPattern* whole = Match(std::string(face), -1, -1);
    if (!whole) return false;
    // A family whose own name ends in a style word ("DejaVu Sans Light") is
    // taken as it is; otherwise trailing style words pick the style.
    std::string family;
    int weight = -1, slant = -1;
    if (!HasFamily(whole, face) && StripStyleWords(face, &family, &weight, &slant)) {
        if (FcPattern* styled = Match(family, weight, slant)) {
            FcPatternDestroy(whole);
            whole = styled;
        }
    }
    bool described = Describe(whole, found);
    FcPatternDestroy(whole);
    return described;
}

std::string MonospaceFamily() {
    FcPattern* match = Match("monospace", -1, -1);
    std::string family = match ? StringOf(match, FC_FAMILY) : std::string();
    if (match) FcPatternDestroy(match);
    return family.empty() ? std::string("DejaVu Sans Mono") : family;
}

bool FindFaceWithChar(const Font* font, std::uint32_t codepoint, FaceFile* found, bool colour) {
    EnsureFontconfig();
    if (!font->fallbackFonts) {
        // Sorted once per font; each missing character then costs a walk
        // through charsets, not a new fontconfig query.
        FcPattern* pattern = RequestPattern(font->info.family, -1, -1);
        FcResult result = FcResultNoMatch;
        font->fallbackFonts = FcFontSort(nullptr, pattern, FcFalse, nullptr, &result);
        FcPatternDestroy(pattern);
        if (!font->fallbackFonts) return false;
    }
    FcFontSet* sorted = static_cast<FcFontSet*>(font->fallbackFonts);
    auto isColour = [](FcPattern* pattern) {
        FcBool value = FcFalse;
        return FcPatternGetBool(pattern, FC_COLOR, 0, &value) == FcResultMatch && value;
    };
    // When colour is asked for, a colour face first, then any.
    for (bool onlyColour : {colour, false}) {
        for (int i = 0; i < sorted->nfont; ++i) {
            FcCharSet* charset = nullptr;
            if (FcPatternGetCharSet(sorted->fonts[i], FC_CHARSET, 0, &charset) != FcResultMatch) continue;
            if (!FcCharSetHasChar(charset, codepoint)) continue;
            if (onlyColour && !isColour(sorted->fonts[i])) continue;
            if (Describe(sorted->fonts[i], found)) return true;
        }
        if (!onlyColour) break;
    }
    return false;
}

}  // namespace gpi
