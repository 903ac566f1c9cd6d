// The bridge module: a thread of its own runs GLib's main loop, with the
// toolkit's bus bridge on it.  The window thread only says that something
// changed (an idle callback is queued); this thread takes the changes from
// the reports, updates its objects and emits their signals, which the bus
// bridge sends.  Whatever the bus or a screen reader does, it waits here,
// never on the window thread.
#include <atk-bridge.h>

#include <atomic>
#include <map>
#include <thread>

#include "platform/access/atk/nodes.h"

namespace a11y::atk {

namespace {

class AtkBridge final : public Bridge {
public:
    explicit AtkBridge(Source* source) : source(source) {}
    bool Begin();
    void Changed() override;
    void Reconnect() override;
    void Stop() override;

private:
    static gboolean TakeIdle(gpointer self);
    static gboolean Rejoin(gpointer self);
    static gboolean TakeLater(gpointer self);
    static gboolean Quit(gpointer self);
    void Run();
    void TakeChanges();
    void Apply(Change& c);
    void AddObject(const Change& c);
    void RemoveObject(AtkObject* object);
    void SetStates(AtkObject* object, std::uint32_t states);
    void HandKey(const Change& c);

    Source* source;                    // the reports
    GMainContext* context = nullptr;   // GLib's default, run by this thread
    GMainLoop* loop = nullptr;         // runs until Stop
    std::thread thread;                // runs the loop
    std::atomic<bool> queued{false};   // a TakeIdle waits to run
    bool joined = false;               // the bus bridge is on the accessibility bus
    guint later = 0;                   // a TakeLater timeout waits, 0 none
    std::map<Id, AtkObject*> objects;  // by id, one reference each
};

bool AtkBridge::Begin() {
    context = g_main_context_ref(g_main_context_default());
    loop = g_main_loop_new(context, FALSE);
    thread = std::thread([this] { Run(); });
    return true;
}

void AtkBridge::Run() {
    // The bus bridge attaches to GLib's default context, which nothing
    // else in the process uses: this thread is its loop.
    // The loop runs even when the bus cannot be joined now: the objects
    // follow the reports all the same, ready for Reconnect.
    SetSource(source);
    InstallUtility();
    Application();
    joined = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    TakeChanges();
    g_main_loop_run(loop);
    if (joined) atk_bridge_adaptor_cleanup();
}

void AtkBridge::Reconnect() {
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, Rejoin, this, nullptr);
    g_source_attach(idle, context);
    g_source_unref(idle);
}

// The bus bridge leaves the bus that went away and joins the one there is
// now, which learns of the application and its objects as a new one.
gboolean AtkBridge::Rejoin(gpointer self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    if (bridge->joined) {
        atk_bridge_adaptor_cleanup();
        // The bus bridge marks each object it put on the bus with its path
        // there and trusts the mark; a new bus needs new paths.
        g_object_set_data(G_OBJECT(Application()), "spi-dbus-id", nullptr);
        for (auto& [id, object] : bridge->objects) g_object_set_data(G_OBJECT(object), "spi-dbus-id", nullptr);
    }
    bridge->joined = atk_bridge_adaptor_init(nullptr, nullptr) == 0;
    return G_SOURCE_REMOVE;
}

void AtkBridge::Changed() {
    if (queued.exchange(true)) return;
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, TakeIdle, this, nullptr);
    g_source_attach(idle, context);
    g_source_unref(idle);
}

void AtkBridge::Stop() {
    GSource* idle = g_idle_source_new();
    g_source_set_callback(idle, Quit, this, nullptr);
    g_source_attach(idle, context);
    g_source_unref(idle);
    if (thread.joinable()) thread.join();
}

gboolean AtkBridge::Quit(gpointer self) {
    g_main_loop_quit(static_cast<AtkBridge*>(self)->loop);
    return G_SOURCE_REMOVE;
}

gboolean AtkBridge::TakeIdle(gpointer self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    bridge->queued.store(false);
    bridge->TakeChanges();
    return G_SOURCE_REMOVE;
}

gboolean AtkBridge::TakeLater(gpointer self) {
    auto* bridge = static_cast<AtkBridge*>(self);
    bridge->later = 0;
    bridge->TakeChanges();
    return G_SOURCE_REMOVE;
}

void AtkBridge::TakeChanges() {
    std::vector<Change> changes;
    const int again = source->Take(&changes);
    for (Change& c : changes) Apply(c);
    if (again >= 0 && !later) {
        GSource* timeout = g_timeout_source_new(guint(again));
        g_source_set_callback(timeout, TakeLater, this, nullptr);
        later = g_source_attach(timeout, context);
        g_source_unref(timeout);
    }
}

void AtkBridge::SetStates(AtkObject* object, std::uint32_t states) {
    Node* n = NodeOf(object);
    const std::uint32_t was = n->states;
    n->states = states;
    static const struct {
        std::uint32_t bit;
        AtkStateType state;
    } kTold[] = {
        {kShowing, ATK_STATE_SHOWING},   {kVisible, ATK_STATE_VISIBLE},   {kChecked, ATK_STATE_CHECKED},
        {kSelected, ATK_STATE_SELECTED}, {kEditable, ATK_STATE_EDITABLE}, {kActive, ATK_STATE_ACTIVE},
        {kFocused, ATK_STATE_FOCUSED},   {kModal, ATK_STATE_MODAL},       {kEnabled, ATK_STATE_ENABLED},
    };
    for (const auto& s : kTold) {
        if ((was ^ states) & s.bit) atk_object_notify_state_change(object, s.state, (states & s.bit) != 0);
    }
}

void AtkBridge::AddObject(const Change& c) {
    auto parentIt = objects.find(c.parent);
    AtkObject* parent = parentIt != objects.end() ? parentIt->second : Application();
    if (c.parent && parentIt == objects.end()) return;  // its parent is not known
    if (objects.count(c.id)) RemoveObject(objects[c.id]);
    AtkObject* object = MakeObject(c.role, (c.states & kEditable) != 0);
    Node* n = NodeOf(object);
    n->id = c.id;
    n->states = c.states;
    n->parent = parent;
    atk_object_set_name(object, c.text.c_str());
    // The toolkit tells no change of a description first set: an empty one
    // from the start, so that the first description is told.
    atk_object_set_description(object, "");
    atk_object_set_parent(object, parent);
    std::vector<AtkObject*>& siblings = parent == Application() ? ApplicationChildren() : NodeOf(parent)->children;
    siblings.push_back(ATK_OBJECT(g_object_ref(object)));
    objects[c.id] = object;
    g_signal_emit_by_name(parent, "children-changed::add", gint(siblings.size() - 1), object);
    if (c.role == Role::Frame || c.role == Role::Dialog) g_signal_emit_by_name(object, "create");
}

void AtkBridge::RemoveObject(AtkObject* object) {
    Node* n = NodeOf(object);
    while (!n->children.empty()) {
        AtkObject* child = n->children.back();
        if (Node* cn = NodeOf(child)) objects.erase(cn->id);
        RemoveObject(child);
    }
    objects.erase(n->id);
    AtkObject* parent = n->parent;
    std::vector<AtkObject*>& siblings = parent == Application() ? ApplicationChildren() : NodeOf(parent)->children;
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        if (siblings[i] != object) continue;
        siblings.erase(siblings.begin() + long(i));
        if (n->role == Role::Frame || n->role == Role::Dialog) g_signal_emit_by_name(object, "destroy");
        n->defunct = true;
        atk_object_notify_state_change(object, ATK_STATE_DEFUNCT, TRUE);
        g_signal_emit_by_name(parent, "children-changed::remove", gint(i), object);
        g_object_unref(object);
        break;
    }
}

// A key, to the bus bridge's listener, which asks the accessibility bus
// whether a screen reader takes it (and waits for the answer, here).
void AtkBridge::HandKey(const Change& c) {
    AtkKeyEventStruct key{};
    key.type = c.kind == Change::KeyUp ? ATK_KEY_EVENT_RELEASE : ATK_KEY_EVENT_PRESS;
    key.state = guint(c.states);
    key.keyval = guint(c.length);
    std::string text = c.text;  // empty: the screen reader names the key by its symbol
    key.string = text.data();
    key.length = gint(c.text.size());
    key.keycode = guint16(c.parent);
    key.timestamp = guint32(g_get_monotonic_time() / 1000);
    source->KeyAnswered((unsigned long)c.offset, DeliverKey(&key));
}

void AtkBridge::Apply(Change& c) {
    if (c.kind == Change::Added) {
        AddObject(c);
        return;
    }
    if (c.kind == Change::Key || c.kind == Change::KeyUp) {
        HandKey(c);
        return;
    }
    auto it = objects.find(c.id);
    if (it == objects.end()) return;
    AtkObject* object = it->second;
    Node* n = NodeOf(object);
    switch (c.kind) {
    case Change::Added: break;
    case Change::Removed: RemoveObject(object); break;
    case Change::Named: atk_object_set_name(object, c.text.c_str()); break;
    case Change::Described: atk_object_set_description(object, c.text.c_str()); break;
    case Change::RoleIs: SetRole(object, c.role); break;
    case Change::StatesAre: SetStates(object, c.states); break;
    case Change::Inserted: {
        const char* at = g_utf8_offset_to_pointer(n->text.c_str(), c.offset);
        n->text.insert(std::size_t(at - n->text.c_str()), c.text);
        g_signal_emit_by_name(object, "text-insert", gint(c.offset), gint(c.length), c.text.c_str());
        break;
    }
    case Change::Deleted: {
        const char* from = g_utf8_offset_to_pointer(n->text.c_str(), c.offset);
        const std::size_t start = std::size_t(from - n->text.c_str());
        n->text.erase(start, c.text.size());
        g_signal_emit_by_name(object, "text-remove", gint(c.offset), gint(c.length), c.text.c_str());
        break;
    }
    case Change::CaretMoved: {
        const bool hadSelection = n->caret != n->anchor;
        const bool moved = n->caret != c.offset;
        n->caret = c.offset;
        n->anchor = c.length;
        if (moved) g_signal_emit_by_name(object, "text-caret-moved", gint(c.offset));
        if (hadSelection || n->caret != n->anchor) g_signal_emit_by_name(object, "text-selection-changed");
        break;
    }
    case Change::Activated:
        SetStates(object, n->states | kActive);
        g_signal_emit_by_name(object, "activate");
        break;
    case Change::Deactivated:
        SetStates(object, n->states & ~kActive);
        g_signal_emit_by_name(object, "deactivate");
        break;
    case Change::Focused:
        n->states |= kFocused;
        atk_object_notify_state_change(object, ATK_STATE_FOCUSED, TRUE);
        break;
    case Change::Key:
    case Change::KeyUp: break;
    }
}

}  // namespace

}  // namespace a11y::atk

extern "C" __attribute__((visibility("default"))) a11y::Bridge* PmAccessBridgeStart(a11y::Source* source) {
    auto* bridge = new a11y::atk::AtkBridge(source);
    if (!bridge->Begin()) {
        delete bridge;
        return nullptr;
    }
    return bridge;
}
