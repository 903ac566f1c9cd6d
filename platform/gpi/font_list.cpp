// The font families a user can choose from: the installed monospace ones
// (fontconfig's spacing=mono, and the platform's default face) and the
// sans-serif ones.
//
// Fontconfig has no "sans-serif" property.  A family counts as sans-serif
// when the system's configuration lists it for the generic "sans-serif"
// (Helvetica, Arial, Nimbus Sans, URW Gothic ...) or when its own name says
// "Sans"; names that say "Mono" stay out, as do faces without Latin letters
// (symbol and dingbat fonts), so that every family offered can show text.
#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <set>

#include "platform/gpi/font.h"

namespace gpi {

namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = char(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

bool HasWord(std::string_view name, std::string_view word) {
    std::string lowered = Lowered(name), w = Lowered(word);
    for (std::size_t at = lowered.find(w); at != std::string::npos; at = lowered.find(w, at + 1)) {
        bool startsWord = at == 0 || !std::isalnum(static_cast<unsigned char>(lowered[at - 1]));
        std::size_t end = at + w.size();
        bool endsWord = end == lowered.size() || !std::isalnum(static_cast<unsigned char>(lowered[end]));
        if (startsWord && endsWord) return true;
    }
    return false;
}

// The families fontconfig's configuration puts behind the generic "sans-serif".
std::set<std::string> ConfiguredSansFamilies() {
    std::set<std::string> families;
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("sans-serif"));
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &value) == FcResultMatch; ++i)
        families.insert(Lowered(reinterpret_cast<const char*>(value)));
    FcPatternDestroy(pattern);
    return families;
}

bool HasLatinLetters(FcPattern* font) {
    FcCharSet* charset = nullptr;
    if (FcPatternGetCharSet(font, FC_CHARSET, 0, &charset) != FcResultMatch || !charset) return false;
    for (FcChar32 c : {FcChar32('A'), FcChar32('Z'), FcChar32('a'), FcChar32('z'), FcChar32('0')})
        if (!FcCharSetHasChar(charset, c)) return false;
    return true;
}

bool SpacedAsMonospace(FcPattern* font) {
    int spacing = FC_PROPORTIONAL;
    return FcPatternGetInteger(font, FC_SPACING, 0, &spacing) == FcResultMatch && spacing >= FC_DUAL;
}

}  // namespace

std::vector<std::string> ListFamilies(bool monospace) {
    std::lock_guard<std::mutex> hold(FontLock());
    FcInit();
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    if (monospace) FcPatternAddInteger(pattern, FC_SPACING, FC_MONO);
    FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_SPACING, FC_CHARSET, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, pattern, objects);
    FcObjectSetDestroy(objects);
    FcPatternDestroy(pattern);

    std::set<std::string> configuredSans = monospace ? std::set<std::string>() : ConfiguredSansFamilies();
    std::vector<std::string> families;
    for (int i = 0; fonts && i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FcChar8* value = nullptr;
        // A face with several family names lists its main one first.
        if (FcPatternGetString(font, FC_FAMILY, 0, &value) != FcResultMatch || !value) continue;
        std::string family = reinterpret_cast<const char*>(value);
        if (!HasLatinLetters(font)) continue;
        if (!monospace) {
            if (SpacedAsMonospace(font) || HasWord(family, "Mono")) continue;
            if (!configuredSans.count(Lowered(family)) && !HasWord(family, "Sans")) continue;
        }
        families.push_back(family);
    }
    if (fonts) FcFontSetDestroy(fonts);
    // The platform's own monospace face is one, whether or not its file says
    // so (variable fonts often carry no spacing).
    if (monospace) families.push_back(MonospaceFamily());

    std::sort(families.begin(), families.end(), [](const std::string& a, const std::string& b) {
        std::string la = Lowered(a), lb = Lowered(b);
        return la != lb ? la < lb : a < b;
    });
    families.erase(std::unique(families.begin(), families.end(),
                               [](const std::string& a, const std::string& b) { return Lowered(a) == Lowered(b); }),
                   families.end());
    return families;
}

}  // namespace gpi
