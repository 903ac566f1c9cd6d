// Links between the files of pm/ that the controls do not need.
#pragma once

#include <vector>

#include "platform/pm/core/window.h"

namespace pm {

struct Queue;

Queue* QueueOfWindow(HWND hwnd);  // any thread; nullptr also while it is being destroyed
// Any thread: the window's queue, even while it is being destroyed (then
// *destroying is set), and the window, which only its queue's thread may
// use; nullptr for no window.
Queue* QueueOfAnyWindow(HWND hwnd, Window** w, bool* destroying);
const WindowClass* FindClass(PCSZ name);
std::vector<HWND> TopLevelWindows();

void AttachHostWindow(Window* w);  // a top-level window gets its host window
void InvalidateWindow(Window* w);  // all of it, children included
void ForgetFocusAndCapture(HWND hwnd);
void StopTimersOf(HWND hwnd);
// The deepest visible window under a point of a top-level window.
HWND WindowAt(Window* w, LONG x, LONG y, POINTL* local);
// Paints one invalid window of the queue's windows; false when none is invalid.
bool PaintOne(Queue* q, QMSG* msg);
// Puts every painted, unpresented pixel on the screen.
void PresentAll();
// Sets a window's position and size without asking the host (the host moved it).
void MoveAndSize(Window* w, LONG x, LONG y, LONG cx, LONG cy, bool fromHost);
void SetHostError(const std::string& text);
// The host WinInitialize opened (nullptr: none), and whether there is one.
void UseHost(host::Driver* driver);
bool HostInUse();

}  // namespace pm
