// The input method: dead keys, compose sequences, and input method servers
// (IBus, Fcitx) through XIM.  Opened when a window that takes text has the
// focus, before the first key typed into it.
#include "platform/host/x11/x11_driver.h"

#include <clocale>
#include <string>

namespace host::x11 {

void X11Driver::SetTextInput(WindowId w, bool on) {
    X11Window* window = Find(w);
    if (!window) return;
    window->textInput = on;
    if (on && window->focused && !inputMethodTried) OpenInputMethod();
    UpdateInputFocus(*window, window->focused);
}

void X11Driver::OpenInputMethod() {
    inputMethodTried = true;
    // Xlib binds the input method to the locale in force when it is opened;
    // the program's own locale is left as it was.
    const char* current = std::setlocale(LC_CTYPE, nullptr);
    const std::string saved = current ? current : "C";
    if (!std::setlocale(LC_CTYPE, "") || !XSupportsLocale()) std::setlocale(LC_CTYPE, "C.UTF-8");
    if (XSetLocaleModifiers("")) inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    if (!inputMethod && XSetLocaleModifiers("@im=none")) {
        // The server XMODIFIERS names is not running: Xlib's own compose handling.
        inputMethod = XOpenIM(display, nullptr, nullptr, nullptr);
    }
    std::setlocale(LC_CTYPE, saved.c_str());
    if (!inputMethod) return;  // keys then give the text of their keysyms
    // An input method server may go away (restarted, crashed): its contexts
    // die with it, and the next idle moment opens it, or Xlib's own, again.
    XIMCallback destroyed{reinterpret_cast<XPointer>(this), InputMethodDestroyed};
    XSetIMValues(inputMethod, XNDestroyCallback, &destroyed, nullptr);
    for (auto& entry : windows) MakeInputContext(entry.second);
}

void X11Driver::InputMethodDestroyed(XIM, XPointer self, XPointer) {
    X11Driver& driver = *reinterpret_cast<X11Driver*>(self);
    driver.inputMethod = nullptr;
    driver.inputMethodTried = false;
    for (auto& entry : driver.windows) entry.second.inputContext = nullptr;
}

void X11Driver::MakeInputContext(X11Window& window) {
    if (!inputMethod || window.inputContext) return;
    // The program draws no preedit text: the input method shows its own, or none.
    for (long style : {XIMPreeditNothing | XIMStatusNothing, XIMPreeditNone | XIMStatusNone}) {
        window.inputContext =
            XCreateIC(inputMethod, XNInputStyle, style, XNClientWindow, window.xid, XNFocusWindow, window.xid, nullptr);
        if (window.inputContext) break;
    }
    if (!window.inputContext) return;
    long wanted = 0;
    XGetICValues(window.inputContext, XNFilterEvents, &wanted, nullptr);
    XWindowAttributes attributes{};
    XGetWindowAttributes(display, window.xid, &attributes);
    XSelectInput(display, window.xid, attributes.your_event_mask | wanted);
    UpdateInputFocus(window, window.focused);
}

void X11Driver::UpdateInputFocus(X11Window& window, bool focused) {
    if (!window.inputContext) return;
    if (focused && window.textInput) XSetICFocus(window.inputContext);
    else XUnsetICFocus(window.inputContext);
}

}  // namespace host::x11
