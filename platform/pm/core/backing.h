// What a top-level window looks like, and what of it the host shows.  One
// type owns every trick of presenting: the framebuffer (whose rows a scroll
// may reorder, see gpi::Surface), scrolls of it not made yet, pixels painted
// but not presented, moves the host has yet to make of what it shows, and,
// while the program is idle, the framebuffer given back with a patch for the
// few pixels a caret's blink paints.  Surface coordinates throughout: the
// window's own, bottom-left origin.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/api/win.h"
#include "platform/gpi/gpi.h"

namespace host {
class Driver;
typedef std::uintptr_t WindowId;
}  // namespace host

namespace pm {

// An area as a few rectangles: parts far apart (a new row at the bottom, a
// scroll bar's thumb at the side) stay apart, so painting or presenting it
// costs what its own pixels cost, not their bounding box.  Rectangles are
// joined where joining wastes nothing, and when there would be too many.
struct Region {
    std::vector<RECTL> rects;  // not empty ones; may overlap
    bool Empty() const { return rects.empty(); }
    void Add(const RECTL& r);
    void Clear() { rects.clear(); }
    bool Same(const Region& other) const;  // the same rectangles in the same order
    // Every rectangle moved by (dx, dy) and cut to within, added to the region.
    void AddMoved(LONG dx, LONG dy, const RECTL& within);
};

class Backing {
public:
    // The framebuffer made anew at the window's size (at least 1 x 1):
    // nothing of it is valid, and the host's pixels are all presented again.
    void Resize(LONG cx, LONG cy);
    int Width() const { return surface.Width(); }  // 0 while given back
    int Height() const { return surface.Height(); }

    // Idle: nothing painted waits to be presented, nothing shown to be moved.
    bool Settled() const { return dirty.Empty() && copies.empty(); }
    bool Released() const { return released; }
    // Gives the framebuffer back, and the host what it keeps for presenting
    // the window; the next paint of more than a patch's worth makes it again.
    void Release(host::Driver& host, host::WindowId window);
    // The framebuffer again after Release, at the window's size: true when
    // it had been given back, and then all of the window must be painted.
    bool Restore(LONG cx, LONG cy);
    // While given back: whether the patch holds box (window coordinates).
    bool PatchHolds(const RECTL& box) const;
    // While given back: a patch for box, when box is few enough pixels and no
    // patch elsewhere waits to be presented; false when the framebuffer is needed.
    bool TakePatch(const RECTL& box);
    // The patch, and where its bottom-left pixel lies in the window.
    gpi::Surface* Patch(POINTL* at);

    // The framebuffer with every scroll made, to draw into or read.  Not
    // while given back.
    gpi::Surface& Framebuffer();
    // Pixels of r were painted: they go to the host with the next frame.
    void Painted(const RECTL& r);
    // Moves the pixels of r by (dx, dy), within r, and what the host shows
    // likewise.  The framebuffer's own move waits for the next drawing or
    // present (so a frame's scrolls of one area cost one move), unless now.
    void Scroll(const RECTL& r, LONG dx, LONG dy, bool now);
    // The host lost the window's pixels: all of them are presented again.
    void Exposed();
    // Puts what was painted and moved since the last frame on the host's
    // window, cx x cy pixels.  True when it was more than a patch's worth:
    // the framebuffer is then worth keeping a while.
    bool Present(host::Driver& host, host::WindowId window, LONG cx, LONG cy);

    // Bytes of pixels held, the patch's too: 0 once given back and presented.
    std::size_t HeldBytes() const { return surface.HeldBytes() + patch.HeldBytes(); }

private:
    // Pixels already on the screen that a scroll moved in the framebuffer,
    // for the host to move likewise before the frame is presented.
    struct ScreenCopy {
        RECTL rect{0, 0, 0, 0};  // the pixels stay inside it
        LONG dx = 0, dy = 0;     // by how much they move
    };
    // A scroll of the framebuffer not made yet.  Scrolls of one area add up
    // and its pixels move once, before anything reads or draws them.
    struct PendingScroll {
        RECTL rect{0, 0, 0, 0};  // empty when none waits
        LONG dx = 0, dy = 0;     // the moves so far, summed; left alone once they reach across rect
    };
    void ApplyScroll();
    RECTL PatchBox() const;

    gpi::Surface surface;            // the framebuffer; 0 x 0 while given back
    bool released = false;           // given back while idle: the next big paint remakes and paints it all
    gpi::Surface patch;              // while given back: the few pixels a small paint draws, until presented
    POINTL patchAt{0, 0};            // where the patch's bottom-left pixel lies in the window
    Region dirty;                    // painted pixels not yet presented
    std::vector<ScreenCopy> copies;  // scrolls the host has not made yet, in order, before dirty
    PendingScroll pending;           // the framebuffer's own move, made by ApplyScroll
};

}  // namespace pm
