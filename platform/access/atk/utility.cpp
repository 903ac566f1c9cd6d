// The toolkit's utility as the bus bridge expects a toolkit to provide it:
// the root object, the toolkit's name, listeners for window events, and
// listeners for keys (through which a screen reader hears them first).
// Listeners for object events stay the toolkit's own (signal emission
// hooks); "window:activate" and its kind are the window interface's
// signals, which the toolkit's default does not know by those names.
#include <cstring>
#include <map>
#include <string>

#include "platform/access/atk/nodes.h"

namespace a11y::atk {

namespace {

struct Listener {
    guint signal;  // the window interface's signal
    gulong hook;   // its emission hook
};

std::map<guint, Listener> windowListeners;  // by the id handed out
struct KeyListener {
    AtkKeySnoopFunc listener;
    gpointer data;
};
std::map<guint, KeyListener> keyListeners;  // by the id handed out
guint lastKeyListener = 0;
guint lastListener = 0;
guint (*objectListenerAdd)(GSignalEmissionHook, const gchar*) = nullptr;  // the toolkit's own
void (*objectListenerRemove)(guint) = nullptr;

AtkObject* Root() { return Application(); }
const gchar* ToolkitName() { return "PM"; }
const gchar* ToolkitVersion() { return "1.0"; }

// "window:SIGNAL" is the window interface's; "Toolkit:Type:signal" is
// the signal of that type (or interface), as the bridge names them.
guint SignalOf(const gchar* event) {
    if (std::strncmp(event, "window:", 7) == 0) return g_signal_lookup(event + 7, ATK_TYPE_WINDOW);
    gchar** parts = g_strsplit(event, ":", 3);
    guint signal = 0;
    if (parts[0] && parts[1] && parts[2]) {
        GType type = g_type_from_name(parts[1]);
        if (type && G_TYPE_IS_INTERFACE(type)) g_type_default_interface_unref(g_type_default_interface_ref(type));
        else if (type) g_type_class_unref(g_type_class_ref(type));
        if (type) signal = g_signal_lookup(parts[2], type);
    }
    g_strfreev(parts);
    return signal;
}

guint AddListener(GSignalEmissionHook listener, const gchar* event) {
    guint signal = SignalOf(event);
    if (!signal) return objectListenerAdd ? objectListenerAdd(listener, event) : 0;
    gulong hook = g_signal_add_emission_hook(signal, 0, listener, g_strdup(event), g_free);
    windowListeners[++lastListener + 0x40000000u] = Listener{signal, hook};
    return lastListener + 0x40000000u;
}

void RemoveListener(guint id) {
    auto it = windowListeners.find(id);
    if (it == windowListeners.end()) {
        if (objectListenerRemove) objectListenerRemove(id);
        return;
    }
    g_signal_remove_emission_hook(it->second.signal, it->second.hook);
    windowListeners.erase(it);
}

guint AddKeyListener(AtkKeySnoopFunc listener, gpointer data) {
    keyListeners[++lastKeyListener] = KeyListener{listener, data};
    if (Source* source = TheSource()) source->HearKeys(true);
    return lastKeyListener;
}

void RemoveKeyListener(guint id) {
    keyListeners.erase(id);
    if (Source* source = TheSource(); source && keyListeners.empty()) source->HearKeys(false);
}

}  // namespace

bool DeliverKey(AtkKeyEventStruct* key) {
    bool taken = false;
    // A copy: a listener may remove itself.
    const std::map<guint, KeyListener> listeners = keyListeners;
    for (const auto& [id, l] : listeners) taken = l.listener(key, l.data) != 0 || taken;
    return taken;
}

void InstallUtility() {
    static bool installed = false;  // once: a second time would hook our own
    if (installed) return;
    installed = true;
    auto* klass = static_cast<AtkUtilClass*>(g_type_class_ref(ATK_TYPE_UTIL));
    objectListenerAdd = klass->add_global_event_listener;
    objectListenerRemove = klass->remove_global_event_listener;
    klass->add_global_event_listener = AddListener;
    klass->remove_global_event_listener = RemoveListener;
    klass->add_key_event_listener = AddKeyListener;
    klass->remove_key_event_listener = RemoveKeyListener;
    klass->get_root = Root;
    klass->get_toolkit_name = ToolkitName;
    klass->get_toolkit_version = ToolkitVersion;
}

}  // namespace a11y::atk
