// The headless host: windows kept in memory, events fed in by tests.
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/host/headless/event_inbox.h"
#include "platform/host/headless/headless.h"
#include "platform/host/host.h"

namespace host::headless {

// One window as the headless host keeps it.
struct HeadlessWindow {
    WindowState state;  // what tests read back
    Geometry normal;    // the place before maximizing, for the restore
};

class HeadlessDriver final : public Driver {
public:
    bool Open() override;
    std::string Error() const override { return {}; }
    void Close() override;

    int ScreenWidth() const override;
    int ScreenHeight() const override;
    int Dpi() const override;

    WindowId CreateWindow(const Geometry& where, const std::string& title) override;
    void DestroyWindow(WindowId w) override;
    void SetTitle(WindowId w, const std::string& title) override;
    void SetIcon(WindowId w, int cx, int cy, const std::vector<std::uint32_t>& argb) override;
    void SetGeometry(WindowId w, const Geometry& where) override;
    Geometry QueryGeometry(WindowId w) override;
    void Show(WindowId w, bool show, bool activate) override;
    void SetMinimized(WindowId w) override;
    void SetMaximized(WindowId w) override;
    WindowId CreatePopup(WindowId parent, const Geometry& where) override;
    RECTL PopupArea(WindowId parent) override;
    void Present(WindowId w, const Frame& frame) override;
    bool CopyArea(WindowId w, const gpi::Surface& surface, const RECTL& rect, int dx, int dy) override;
    void SetTextInput(WindowId w, bool on) override;

    bool Wait(Event& event, int timeoutMs) override;
    bool Poll(Event& event) override;
    void WakeUp() override;

    void SetClipboardText(const std::string& text, bool primary) override;
    Paste ReadClipboard(bool primary) override;
    void Beep() override;
    void SetUrgent(WindowId w, bool urgent) override;
    Look DesktopLook() override;
    bool FollowsDesktopPortal() override;
    std::uint32_t DesktopId(WindowId w) override;  // the window's own id
    void SetTransientFor(WindowId w, std::uint32_t owner) override;
    std::string DesktopHandle(WindowId w) override;  // "headless:" and the window's own id
    void SetTransientForHandle(WindowId w, const std::string& handle) override;
    void SetOwner(WindowId w, WindowId owner) override;

    // The extras of headless.h.
    void SetScreen(int cx, int cy, int dpi);
    void SetLook(const Look& look);
    void FollowDesktopPortal(bool follow);
    void Inject(const Event& event);
    WindowState State(WindowId w);
    std::vector<WindowId> Windows();
    int Beeps();
    std::string StoredClipboard(bool primary);
    void CutNextPasteShort();
    void OnNextWait(std::function<void()> then);

private:
    HeadlessWindow* Find(WindowId w);  // nullptr for an unknown window; lock held

    EventInbox inbox;         // what Wait hands out
    mutable std::mutex lock;  // guards everything below (tests read from other threads)
    int screenWidth = 1920, screenHeight = 1080, screenDpi = 96;  // what the screen is said to be
    std::map<WindowId, HeadlessWindow> windows;  // existing windows; ids grow, so map order is creation order
    WindowId nextId = 1;                         // the id the next window gets
    std::string clipboard, primarySelection;     // texts as last set
    bool cutNextPaste = false;                   // the next read comes back cut short
    int beeps = 0;                               // Beep calls so far
    std::function<void()> onNextWait;            // run by the next Wait that may sleep, then forgotten
    Look look;                                   // what DesktopLook reports
    bool followPortal = false;                   // FollowsDesktopPortal's answer
};

// The one headless driver of the process (made on first use, never destroyed).
HeadlessDriver& Instance();

}  // namespace host::headless
