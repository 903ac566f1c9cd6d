// The X11 host as a window manager sees it.  Xvfb runs without one, so this
// test plays its part over a connection of its own: it reads the properties
// the driver sets, and sends the requests and state changes a window manager
// would (the close button, a ping, minimizing and maximizing).
// gtest and host.h before Xlib, whose macros (None, Bool) would break their names.
#include <gtest/gtest.h>

#include "platform/host/host.h"
#include "xvfb_server.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

class X11WindowManager : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("PM_HOST");
        std::string why;
        if (!server.Start(800, 600, why)) {
            startError = why;
            return;
        }
        setenv("DISPLAY", server.Display().c_str(), 1);
        if (!host::Current().Open()) startError = host::Current().Error();
        wm = XOpenDisplay(server.Display().c_str());
        if (!wm) startError = "the test's own connection failed";
    }

    static void TearDownTestSuite() {
        if (wm) XCloseDisplay(wm);
        wm = nullptr;
        host::Current().Close();
        server.Stop();
    }

    void SetUp() override { ASSERT_EQ(startError, ""); }

    void TearDown() override {
        if (window) driver.DestroyWindow(window);
    }

    // A shown window with the focus; its X id.
    Window Shown(const std::string& title) {
        window = driver.CreateWindow(host::Geometry{10, 10, 300, 200}, title);
        driver.Show(window, true, true);
        EXPECT_TRUE(WaitFor([&](const host::Event& e) { return e.kind == host::Event::FocusGained; }));
        return Window(window);
    }

    // Takes the driver's events until one matches or 10 s pass.
    bool WaitFor(const std::function<bool(const host::Event&)>& match, host::Event* found = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        host::Event event;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!driver.Wait(event, 100)) continue;
            if (match(event)) {
                if (found) *found = event;
                return true;
            }
        }
        return false;
    }

    Atom Intern(const char* name) { return XInternAtom(wm, name, False); }

    // The driver only flushes what it sets; a round trip on its connection
    // (a geometry query) makes sure the server has done it before we look.
    void ServerHasIt() { driver.QueryGeometry(window); }

    // A property of the window as bytes (format 8) or longs (format 32).
    std::vector<unsigned char> Property(Window w, const char* name, Atom* type = nullptr) {
        Atom actual = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* value = nullptr;
        std::vector<unsigned char> bytes;
        if (XGetWindowProperty(wm, w, Intern(name), 0, 1 << 20, False, AnyPropertyType, &actual, &format, &count,
                               &after, &value) == Success &&
            value) {
            const std::size_t unit = format == 32 ? sizeof(long) : std::size_t(format / 8);
            bytes.assign(value, value + count * unit);
        }
        if (value) XFree(value);
        if (type) *type = actual;
        return bytes;
    }

    void SendProtocol(Window w, const char* protocol, long extra = 0) {
        XEvent message{};
        message.xclient.type = ClientMessage;
        message.xclient.window = w;
        message.xclient.message_type = Intern("WM_PROTOCOLS");
        message.xclient.format = 32;
        message.xclient.data.l[0] = long(Intern(protocol));
        message.xclient.data.l[1] = CurrentTime;
        message.xclient.data.l[2] = extra;
        XSendEvent(wm, w, False, NoEventMask, &message);
        XFlush(wm);
    }

    static inline host_test::XvfbServer server;
    static inline std::string startError;
    static inline Display* wm = nullptr;  // the test's own connection: the "window manager"
    host::Driver& driver = host::Current();
    host::WindowId window = 0;
};

TEST_F(X11WindowManager, FindsTheTitleClassAndProtocolsItLooksFor) {
    const std::string title = "grüße \xE2\x80\x93 cat -n";
    const Window w = Shown(title);
    Atom type = None;
    const std::vector<unsigned char> name = Property(w, "_NET_WM_NAME", &type);
    EXPECT_EQ(std::string(name.begin(), name.end()), title);
    EXPECT_EQ(type, Intern("UTF8_STRING"));
    // The classic title, for window managers that know only that.
    XTextProperty classic{};
    ASSERT_TRUE(XGetWMName(wm, w, &classic));
    char** list = nullptr;
    int count = 0;
    ASSERT_GE(Xutf8TextPropertyToTextList(wm, &classic, &list, &count), Success);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(std::string(list[0]), title);
    XFreeStringList(list);
    XFree(classic.value);
    // One that fits in Latin-1 goes there as it always went.
    driver.SetTitle(window,
                    "gr\xC3\xBC\xC3\x9F"
                    "e");
    ServerHasIt();
    const std::vector<unsigned char> latin1 = Property(w, "WM_NAME", &type);
    EXPECT_EQ(std::string(latin1.begin(), latin1.end()),
              "gr\xFC\xDF"
              "e");
    EXPECT_EQ(type, Atom(XA_STRING));

    // Bytes a window manager would choke on or draw as boxes, and no title at all.
    const struct {
        std::string text, shown;
    } cases[] = {
        {"ab\xFF"
         "c",
         "ab\xEF\xBF\xBD"
         "c"},
        {"tab\there\x1B[0m\x7F!", "tab here [0m !"},
        {"\xC2\x85next", " next"},
        {"", program_invocation_short_name},
    };
    for (const auto& one : cases) {
        driver.SetTitle(window, one.text);
        ServerHasIt();
        const std::vector<unsigned char> shown = Property(w, "_NET_WM_NAME");
        EXPECT_EQ(std::string(shown.begin(), shown.end()), one.shown) << one.text;
        const std::vector<unsigned char> icon = Property(w, "_NET_WM_ICON_NAME");
        EXPECT_EQ(std::string(icon.begin(), icon.end()), one.shown) << one.text;
    }

    XClassHint hint{};
    ASSERT_TRUE(XGetClassHint(wm, w, &hint));
    EXPECT_STREQ(hint.res_name, program_invocation_short_name);
    XFree(hint.res_name);
    XFree(hint.res_class);

    Atom* protocols = nullptr;
    int protocolCount = 0;
    ASSERT_TRUE(XGetWMProtocols(wm, w, &protocols, &protocolCount));
    const std::vector<Atom> offered(protocols, protocols + protocolCount);
    XFree(protocols);
    EXPECT_NE(std::find(offered.begin(), offered.end(), Intern("WM_DELETE_WINDOW")), offered.end());

    const std::vector<unsigned char> pid = Property(w, "_NET_WM_PID");
    ASSERT_EQ(pid.size(), sizeof(long));
    EXPECT_EQ(*reinterpret_cast<const long*>(pid.data()), long(getpid()));
}

TEST_F(X11WindowManager, CloseButtonIsACloseRequestAndTheWindowStays) {
    const Window w = Shown("close me");
    SendProtocol(w, "WM_DELETE_WINDOW");
    host::Event close;
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::CloseRequest; }, &close));
    EXPECT_EQ(close.window, host::WindowId(w));
    // Closing is the program's decision: the window is still there.
    XWindowAttributes attributes{};
    EXPECT_TRUE(XGetWindowAttributes(wm, w, &attributes));
    EXPECT_EQ(attributes.map_state, IsViewable);
}

TEST_F(X11WindowManager, UrgencyHintStaysUntilTheWindowHasTheFocus) {
    const Window w = Shown("urgent");
    const auto urgent = [&] {
        XWMHints* hints = XGetWMHints(wm, w);
        const bool set = hints && (hints->flags & XUrgencyHint);
        if (hints) XFree(hints);
        return set;
    };
    XSetInputFocus(wm, PointerRoot, RevertToPointerRoot, CurrentTime);
    XFlush(wm);
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::FocusLost; }));
    driver.SetUrgent(window, true);
    ServerHasIt();
    EXPECT_TRUE(urgent());
    XWMHints* hints = XGetWMHints(wm, w);
    ASSERT_NE(hints, nullptr);
    EXPECT_TRUE((hints->flags & InputHint) && hints->input) << "the other hints stay";
    XFree(hints);

    XSetInputFocus(wm, w, RevertToParent, CurrentTime);
    XFlush(wm);
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::FocusGained; }));
    ServerHasIt();
    EXPECT_FALSE(urgent());
}

TEST_F(X11WindowManager, UserTimeLetsAWindowShownActiveHaveTheFocus) {
    // 0 tells a window manager not to give a new window the focus; a real
    // time lets it weigh the window against what the user did before.
    const auto userTime = [&](Window w) {
        const std::vector<unsigned char> time = Property(w, "_NET_WM_USER_TIME");
        return time.size() == sizeof(long) ? *reinterpret_cast<const long*>(time.data()) : -1;
    };
    EXPECT_GT(userTime(Shown("active")), 0);
    driver.DestroyWindow(window);
    window = driver.CreateWindow(host::Geometry{10, 10, 300, 200}, "behind");
    driver.Show(window, true, false);
    ServerHasIt();
    EXPECT_EQ(userTime(Window(window)), 0);
}

TEST_F(X11WindowManager, AWindowDestroyedByAnotherClientIsACloseRequest) {
    const Window w = Shown("destroyed");
    XDestroyWindow(wm, w);
    XFlush(wm);
    host::Event close;
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::CloseRequest; }, &close));
    EXPECT_EQ(close.window, window);
}

TEST_F(X11WindowManager, PingIsAnsweredToTheRoot) {
    const Window w = Shown("ping");
    const Window root = DefaultRootWindow(wm);
    XSelectInput(wm, root, SubstructureNotifyMask);
    SendProtocol(w, "_NET_WM_PING", long(w));
    // The driver answers while it waits for events.
    bool answered = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!answered && std::chrono::steady_clock::now() < deadline) {
        host::Event ignored;
        driver.Wait(ignored, 20);
        while (XPending(wm)) {
            XEvent event;
            XNextEvent(wm, &event);
            answered |= event.type == ClientMessage && event.xclient.window == root &&
                        Atom(event.xclient.data.l[0]) == Intern("_NET_WM_PING") && event.xclient.data.l[2] == long(w);
        }
    }
    XSelectInput(wm, root, NoEventMask);
    EXPECT_TRUE(answered);
}

TEST_F(X11WindowManager, StatesTheWindowManagerSetsArriveAndAreQueried) {
    const Window w = Shown("states");
    const Atom states[] = {Intern("_NET_WM_STATE_MAXIMIZED_VERT"), Intern("_NET_WM_STATE_MAXIMIZED_HORZ")};
    XChangeProperty(wm, w, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(states), 2);
    XFlush(wm);
    host::Event changed;
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::StateChanged; }, &changed));
    EXPECT_TRUE(changed.maximized);
    EXPECT_FALSE(changed.minimized);
    EXPECT_TRUE(driver.QueryGeometry(window).maximized);

    // Minimized, the ICCCM way: WM_STATE says iconic.
    const long iconic[] = {IconicState, None};
    XChangeProperty(wm, w, Intern("WM_STATE"), Intern("WM_STATE"), 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(iconic), 2);
    XFlush(wm);
    ASSERT_TRUE(WaitFor([](const host::Event& e) { return e.kind == host::Event::StateChanged; }, &changed));
    EXPECT_TRUE(changed.minimized);
    EXPECT_TRUE(driver.QueryGeometry(window).minimized);

    // Moving and sizing it from the program restores it: the states are asked to go.
    XSelectInput(wm, DefaultRootWindow(wm), SubstructureNotifyMask);
    XSync(wm, False);  // listening before the driver speaks
    driver.SetGeometry(window, host::Geometry{20, 20, 320, 220});
    bool askedToRestore = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!askedToRestore && std::chrono::steady_clock::now() < deadline) {
        XEvent event;
        if (!XPending(wm)) {
            pollfd fd{ConnectionNumber(wm), POLLIN, 0};
            poll(&fd, 1, 100);
            continue;
        }
        XNextEvent(wm, &event);
        askedToRestore = event.type == ClientMessage && event.xclient.message_type == Intern("_NET_WM_STATE") &&
                         event.xclient.data.l[0] == 0 && Atom(event.xclient.data.l[1]) == states[0];
    }
    XSelectInput(wm, DefaultRootWindow(wm), NoEventMask);
    EXPECT_TRUE(askedToRestore);
}

// A window manager of the test's own, there before the driver opens: it
// names itself on the root and takes the requests to map and configure
// the driver's windows, answering each as the test says.
class X11ManagedPlacement : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        unsetenv("PM_HOST");
        std::string why;
        if (!server.Start(800, 600, why)) {
            startError = why;
            return;
        }
        setenv("DISPLAY", server.Display().c_str(), 1);
        wm = XOpenDisplay(server.Display().c_str());
        if (!wm) {
            startError = "the test's own connection failed";
            return;
        }
        const Window root = DefaultRootWindow(wm);
        const Window check = XCreateSimpleWindow(wm, root, 0, 0, 1, 1, 0, 0, 0);
        const Atom supporting = XInternAtom(wm, "_NET_SUPPORTING_WM_CHECK", False);
        for (const Window on : {root, check})
            XChangeProperty(wm, on, supporting, XA_WINDOW, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&check), 1);
        XSelectInput(wm, root, SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(wm, False);
        if (!host::Current().Open()) startError = host::Current().Error();
    }

    static void TearDownTestSuite() {
        host::Current().Close();
        if (wm) XCloseDisplay(wm);
        wm = nullptr;
        server.Stop();
    }

    void SetUp() override { ASSERT_EQ(startError, ""); }

    void TearDown() override {
        if (window) driver.DestroyWindow(window);
    }

    // The next event of type for w on the manager's connection, within 10 s.
    bool NextFor(Window w, int type, XEvent* found) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            if (!XPending(wm)) {
                pollfd fd{ConnectionNumber(wm), POLLIN, 0};
                poll(&fd, 1, 100);
                continue;
            }
            XNextEvent(wm, found);
            const Window about = found->type == MapRequest         ? found->xmaprequest.window
                                 : found->type == ConfigureRequest ? found->xconfigurerequest.window
                                                                   : found->xany.window;
            if (found->type == type && about == w) return true;
        }
        return false;
    }

    // Serves the driver until an event of kind comes, within 10 s.
    bool WaitForEvent(host::Event::Kind kind, host::Event* found = nullptr) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        host::Event event;
        while (std::chrono::steady_clock::now() < deadline) {
            if (!driver.Wait(event, 100) || event.kind != kind) continue;
            if (found) *found = event;
            return true;
        }
        return false;
    }

    // What a manager sends a client it moved without resizing: its place on the root.
    void TellPlace(Window w, int x, int y) {
        XWindowAttributes attributes{};
        XGetWindowAttributes(wm, w, &attributes);
        XEvent told{};
        told.xconfigure.type = ConfigureNotify;
        told.xconfigure.event = w;
        told.xconfigure.window = w;
        told.xconfigure.x = x;
        told.xconfigure.y = y;
        told.xconfigure.width = attributes.width;
        told.xconfigure.height = attributes.height;
        XSendEvent(wm, w, False, StructureNotifyMask, &told);
    }

    static inline host_test::XvfbServer server;
    static inline std::string startError;
    static inline Display* wm = nullptr;
    host::Driver& driver = host::Current();
    host::WindowId window = 0;
};

// The manager may tell the window it stands at its place before mapping it
// (the place asked for was free).  The place is then reached: the user's
// first move afterwards is the user's, not a stray place to undo.
TEST_F(X11ManagedPlacement, AWindowToldItsPlaceBeforeItsMapKeepsTheUsersFirstMove) {
    window = driver.CreateWindow(host::Geometry{100, 100, 300, 200}, "placed");
    ASSERT_NE(window, 0u);
    const Window w = Window(window);
    driver.Show(window, true, true);
    XEvent event;
    ASSERT_TRUE(NextFor(w, MapRequest, &event));
    int x = 0, y = 0;
    Window child = 0;
    XTranslateCoordinates(wm, w, DefaultRootWindow(wm), 0, 0, &x, &y, &child);
    TellPlace(w, x, y);
    XMapWindow(wm, w);
    XFlush(wm);
    ASSERT_TRUE(WaitForEvent(host::Event::Exposed));

    // The user drags it 50 pixels right: the manager moves it and says so.
    XMoveWindow(wm, w, x + 50, y);
    TellPlace(w, x + 50, y);
    XFlush(wm);
    host::Event moved;
    EXPECT_TRUE(WaitForEvent(host::Event::Moved, &moved)) << "the move was not passed on";
    EXPECT_EQ(moved.x, 150);
    EXPECT_EQ(moved.y, 100);
    // Nor answered by a move back: the driver asked the manager for nothing more.
    driver.QueryGeometry(window);
    XSync(wm, False);
    bool movedBack = false;
    while (XPending(wm)) {
        XNextEvent(wm, &event);
        movedBack |= event.type == ConfigureRequest && event.xconfigurerequest.window == w;
    }
    EXPECT_FALSE(movedBack) << "the driver moved the window back to its place";
}

}  // namespace
