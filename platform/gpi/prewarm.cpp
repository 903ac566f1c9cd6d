// Getting fonts ready while the rest of start-up runs: reading fontconfig's
// configuration and finding the default face take a good part of a
// window's first appearance, and nothing in them waits for the display.
#include <thread>

#include "platform/gpi/font.h"

namespace gpi {

namespace {
std::thread prewarming;  // finding the default face, until joined
}  // namespace

void PrewarmFonts() {
    if (prewarming.joinable()) return;
    prewarming = std::thread([] {
        // The font lock keeps anyone who opens a font meanwhile waiting for
        // what is done here.
        std::string name = DefaultFontName();
        std::lock_guard lock(FontLock());
        FaceFile file;
        MatchFace(std::string_view(name).substr(name.find('.') + 1), &file);
        FreeTypeLibrary();
    });
}

void FinishPrewarming() {
    if (prewarming.joinable()) prewarming.join();
}

}  // namespace gpi
