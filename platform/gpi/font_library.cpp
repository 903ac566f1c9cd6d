// The one FreeType library of the process and the lock that guards it,
// fontconfig and the font caches.
#include <cstdlib>

#include "platform/gpi/font.h"

namespace gpi {

std::mutex& FontLock() {
    static std::mutex lock;
    return lock;
}

FT_Library FreeTypeLibrary() {
    // Fonts live as long as the process, so the library is never freed.
    static FT_Library library = [] {
        FT_Library made = nullptr;
        if (FT_Init_FreeType(&made) != 0) std::abort();
        return made;
    }();
    return library;
}

}  // namespace gpi
