// Getting fonts ready while the rest of start-up runs: reading fontconfig's
// configuration and finding the default face take a good part of a
// window's first appearance, and nothing in them waits for the display.
#include <thread>

#include "platform/gpi/font.h"

namespace gpi {

namespace {
// Finding the default face, until joined; joined at exit at the latest.
struct Prewarming {
    std::thread thread;
    ~Prewarming() {
        if (thread.joinable()) thread.join();
    }
} prewarming;
}  // namespace

void PrewarmFonts() {
    if (prewarming.thread.joinable()) return;
    prewarming.thread = std::thread([] {
        // Only fontconfig and FreeType are touched, and nothing that static
        // destruction takes away: the thread may still run while a quick
        // process exits.  The font lock keeps anyone who opens a font
        // meanwhile waiting for what is done here.
        std::lock_guard lock(FontLock());
        FaceFile file;
        MatchFace(MonospaceFamily(), &file);
        FreeTypeLibrary();
    });
}

void FinishPrewarming() {
    if (prewarming.thread.joinable()) prewarming.thread.join();
}

}  // namespace gpi
