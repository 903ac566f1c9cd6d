// The objects' types: one AtkObject type with the component interface,
// with the text interfaces for what has text, and with the window
// interface for frames and dialogs (whose signals carry window:activate).
// Registered by hand rather than through the toolkit's macros, so the
// names stay ours.
#include "platform/access/atk/nodes.h"

#include <cerrno>
#include <cstring>

#include "platform/access/atk/text_interface.h"

namespace a11y::atk {

namespace {

// What GObject allocates for each object. The AtkObject must stay the first member: the casts
// between AtkObject, GObject and PmObject rely on all three sharing one address. The node is
// owned: ObjectInit makes it, Finalize deletes it.
struct PmObject {
    AtkObject parent;
    Node* node;
};

struct PmObjectClass {
    AtkObjectClass parent;
};

// Not owned. Null until SetSource, which the bridge's thread calls before it makes an object; the
// functions here that ask it something test it first.
Source* source = nullptr;
// The root, made by the first call of Application. It has a Node like the others, but its children
// are kept in ApplicationChildren, so the functions below compare with this pointer before they
// look at a node's children.
AtkObject* application = nullptr;
gpointer objectParentClass = nullptr;

AtkRole AtkRoleOf(Role role) {
    switch (role) {
    case Role::Frame: return ATK_ROLE_FRAME;
    case Role::Terminal: return ATK_ROLE_TERMINAL;
    case Role::Text: return ATK_ROLE_TEXT;
    case Role::Entry: return ATK_ROLE_ENTRY;
    case Role::Dialog: return ATK_ROLE_DIALOG;
    case Role::PushButton: return ATK_ROLE_PUSH_BUTTON;
    case Role::Label: return ATK_ROLE_LABEL;
    case Role::Menu: return ATK_ROLE_POPUP_MENU;
    case Role::MenuItem: return ATK_ROLE_MENU_ITEM;
    case Role::CheckMenuItem: return ATK_ROLE_CHECK_MENU_ITEM;
    case Role::RadioMenuItem: return ATK_ROLE_RADIO_MENU_ITEM;
    case Role::Panel: return ATK_ROLE_PANEL;
    }
    return ATK_ROLE_UNKNOWN;
}

gint ChildCount(AtkObject* object) {
    if (object == application) return gint(ApplicationChildren().size());
    Node* n = NodeOf(object);
    return n ? gint(n->children.size()) : 0;
}

// Returns a new reference, which the caller must drop, or null when the index is out of range.
AtkObject* RefChild(AtkObject* object, gint index) {
    const std::vector<AtkObject*>* children = nullptr;
    if (object == application) children = &ApplicationChildren();
    else if (Node* n = NodeOf(object)) children = &n->children;
    if (!children || index < 0 || std::size_t(index) >= children->size()) return nullptr;
    return ATK_OBJECT(g_object_ref((*children)[std::size_t(index)]));
}

// Searches the parent's list, so the answer follows additions and removals. An object the bridge
// has taken out of that list gets -1, even though it still names its parent.
gint IndexInParent(AtkObject* object) {
    AtkObject* parent = atk_object_get_parent(object);
    if (!parent) return -1;
    const std::vector<AtkObject*>* siblings = nullptr;
    if (parent == application) siblings = &ApplicationChildren();
    else if (Node* n = NodeOf(parent)) siblings = &n->children;
    if (!siblings) return -1;
    for (std::size_t i = 0; i < siblings->size(); ++i)
        if ((*siblings)[i] == object) return gint(i);
    return -1;
}

AtkStateSet* RefStateSet(AtkObject* object) {
    AtkStateSet* set = atk_state_set_new();
    Node* n = NodeOf(object);
    if (!n) return set;
    // A removed object can outlive its window while somebody holds a reference. It then reports
    // this one state, whatever bits its node still has.
    if (n->defunct) {
        atk_state_set_add_state(set, ATK_STATE_DEFUNCT);
        return set;
    }
    static const struct {
        std::uint32_t bit;
        AtkStateType state;
    } kStates[] = {
        {kFocusable, ATK_STATE_FOCUSABLE}, {kFocused, ATK_STATE_FOCUSED},        {kEditable, ATK_STATE_EDITABLE},
        {kReadOnly, ATK_STATE_READ_ONLY},  {kSingleLine, ATK_STATE_SINGLE_LINE}, {kMultiLine, ATK_STATE_MULTI_LINE},
        {kShowing, ATK_STATE_SHOWING},     {kVisible, ATK_STATE_VISIBLE},        {kActive, ATK_STATE_ACTIVE},
        {kChecked, ATK_STATE_CHECKED},     {kSelectable, ATK_STATE_SELECTABLE},  {kSelected, ATK_STATE_SELECTED},
        {kModal, ATK_STATE_MODAL},         {kCheckable, ATK_STATE_CHECKABLE},
    };
    for (const auto& s : kStates)
        if (n->states & s.bit) atk_state_set_add_state(set, s.state);
    // One bit of ours gives two of the toolkit's states, which is why it is not in the table.
    // States 0x401 (kEnabled and kFocusable) come out as FOCUSABLE, ENABLED and SENSITIVE.
    if (n->states & kEnabled) {
        atk_state_set_add_state(set, ATK_STATE_ENABLED);
        atk_state_set_add_state(set, ATK_STATE_SENSITIVE);
    }
    return set;
}

// The caller frees the list, its entries and their strings, so each must come from GLib's
// allocator; a string literal here would be passed to g_free.
AtkAttributeSet* Attributes(AtkObject*) {
    auto* attribute = static_cast<AtkAttribute*>(g_malloc(sizeof(AtkAttribute)));
    attribute->name = g_strdup("toolkit");
    attribute->value = g_strdup("pm");
    return g_slist_prepend(nullptr, attribute);
}

// Runs when the last reference goes. It gives back the reference the node holds on each child,
// then the node, and calls the parent class last, since that releases the object's own fields.
void Finalize(GObject* object) {
    auto* self = reinterpret_cast<PmObject*>(object);
    if (self->node) {
        for (AtkObject* child : self->node->children) g_object_unref(child);
        delete self->node;
        self->node = nullptr;
    }
    G_OBJECT_CLASS(objectParentClass)->finalize(object);
}

// Runs once, for the base type. Subtypes register no class initializer and inherit these entries
// by copy. If it ran for them too, objectParentClass would become our own class and Finalize would
// call itself without end.
void ObjectClassInit(gpointer klass, gpointer) {
    objectParentClass = g_type_class_peek_parent(klass);
    G_OBJECT_CLASS(klass)->finalize = Finalize;
    auto* atkClass = ATK_OBJECT_CLASS(klass);
    atkClass->get_n_children = ChildCount;
    atkClass->ref_child = RefChild;
    atkClass->get_index_in_parent = IndexInParent;
    atkClass->ref_state_set = RefStateSet;
    atkClass->get_attributes = Attributes;
}

// GObject runs this for instances of the subtypes as well, so each object has exactly one node
// from the start.
void ObjectInit(GTypeInstance* instance, gpointer) { reinterpret_cast<PmObject*>(instance)->node = new Node; }

// The component: extents from the window thread.
void Extents(AtkComponent* component, gint* x, gint* y, gint* width, gint* height, AtkCoordType coords) {
    *x = *y = *width = *height = 0;
    Node* n = NodeOf(ATK_OBJECT(component));
    // The results are already zero, so an object that is gone reports an empty box at 0,0.
    if (!n || n->defunct || !source) return;
    Box box;
    if (!source->AskBox(n->id, -1, &box)) return;
    Box origin;
    // Boxes arrive in screen coordinates. An object at 130,250 in a frame whose top left is
    // 100,200 is reported at 30,50; for screen coordinates origin stays 0,0.
    if (coords == ATK_XY_WINDOW) WindowOrigin(ATK_OBJECT(component), &origin);
    *x = box.x - origin.x;
    *y = box.y - origin.y;
    *width = box.cx;
    *height = box.cy;
}

AtkLayer Layer(AtkComponent* component) {
    Node* n = NodeOf(ATK_OBJECT(component));
    return n && (n->role == Role::Frame || n->role == Role::Dialog) ? ATK_LAYER_WINDOW : ATK_LAYER_WIDGET;
}

void ComponentInit(gpointer iface, gpointer) {
    auto* component = static_cast<AtkComponentIface*>(iface);
    component->get_extents = Extents;
    component->get_layer = Layer;
}

// The window interface has signals but no methods to fill in. Having it is what lets the bridge
// emit "activate", "create" and the like on a frame.
void NoInit(gpointer, gpointer) {}

GType ObjectType() {
    // A type name can be registered only once in a process, so the type is kept after the first
    // call.
    static GType type = 0;
    if (type) return type;
    GTypeInfo info{};
    info.class_size = sizeof(PmObjectClass);
    info.class_init = ObjectClassInit;
    info.instance_size = sizeof(PmObject);
    info.instance_init = ObjectInit;
    type = g_type_register_static(ATK_TYPE_OBJECT, "PmAccessible", &info, GTypeFlags(0));
    GInterfaceInfo component{ComponentInit, nullptr, nullptr};
    g_type_add_interface_static(type, ATK_TYPE_COMPONENT, &component);
    return type;
}

// Registers a type under ObjectType that adds interfaces but no fields, hence the same sizes as
// the base. The component interface is inherited. An iface2 of 0 means there is only one interface
// to add.
GType Subtype(const char* name, GType iface1, GInterfaceInitFunc init1, GType iface2, GInterfaceInitFunc init2) {
    GTypeInfo info{};
    info.class_size = sizeof(PmObjectClass);
    info.instance_size = sizeof(PmObject);
    GType type = g_type_register_static(ObjectType(), name, &info, GTypeFlags(0));
    GInterfaceInfo first{init1, nullptr, nullptr};
    g_type_add_interface_static(type, iface1, &first);
    if (iface2) {
        GInterfaceInfo second{init2, nullptr, nullptr};
        g_type_add_interface_static(type, iface2, &second);
    }
    return type;
}

GType TextType() {
    static GType type = Subtype("PmAccessibleText", ATK_TYPE_TEXT, TextInterfaceInit, 0, nullptr);
    return type;
}

GType EditableType() {
    static GType type = Subtype("PmAccessibleEditable", ATK_TYPE_TEXT, TextInterfaceInit, ATK_TYPE_EDITABLE_TEXT,
                                EditableInterfaceInit);
    return type;
}

// A push button's or a menu item's one action: a click, done by the
// window thread.
constexpr const char* kClick = "click";

// The tests run left to right, so the window thread is asked for a click only for action 0 of a
// live, enabled object. The result is what Press answers.
gboolean DoAction(AtkAction* action, gint index) {
    Node* n = NodeOf(ATK_OBJECT(action));
    return index == 0 && n && !n->defunct && (n->states & kEnabled) && source && source->Press(n->id);
}
gint ActionCount(AtkAction*) { return 1; }
const gchar* ActionName(AtkAction*, gint index) { return index == 0 ? kClick : nullptr; }
const gchar* ActionDescription(AtkAction* action, gint index) {
    if (index != 0) return nullptr;
    Node* n = NodeOf(ATK_OBJECT(action));
    return n && n->role == Role::PushButton ? "Clicks the button" : "Chooses the item";
}
const gchar* ActionKeys(AtkAction*, gint) { return nullptr; }

void ActionInterfaceInit(gpointer iface, gpointer) {
    auto* action = static_cast<AtkActionIface*>(iface);
    action->do_action = DoAction;
    action->get_n_actions = ActionCount;
    action->get_name = ActionName;
    action->get_localized_name = ActionName;
    action->get_description = ActionDescription;
    action->get_keybinding = ActionKeys;
}

GType ButtonType() {
    static GType type = Subtype("PmAccessibleButton", ATK_TYPE_ACTION, ActionInterfaceInit, 0, nullptr);
    return type;
}

GType WindowType() {
    static GType type = Subtype("PmAccessibleWindow", ATK_TYPE_WINDOW, NoInit, 0, nullptr);
    return type;
}

}  // namespace

// Null for a null pointer and for an object of a foreign type, which has no node field to read.
// Subtypes pass the check.
Node* NodeOf(AtkObject* object) {
    if (!object || !G_TYPE_CHECK_INSTANCE_TYPE(object, ObjectType())) return nullptr;
    return reinterpret_cast<PmObject*>(object)->node;
}

// The type, and with it the interfaces, is fixed here for the object's life: editable is read
// once, and a later change of the kEditable state adds or removes no interface. The caller owns
// the reference returned.
AtkObject* MakeObject(Role role, bool editable) {
    GType type = ObjectType();
    switch (role) {
    case Role::Frame:
    case Role::Dialog: type = WindowType(); break;
    case Role::Terminal:
    case Role::Text:
    case Role::Entry: type = editable ? EditableType() : TextType(); break;
    case Role::PushButton:
    case Role::MenuItem:
    case Role::CheckMenuItem:
    case Role::RadioMenuItem: type = ButtonType(); break;
    // Labels, menus and panels need no more than the base type with its component interface.
    default: break;
    }
    auto* object = ATK_OBJECT(g_object_new(type, nullptr));
    NodeOf(object)->role = role;
    atk_object_set_role(object, AtkRoleOf(role));
    return object;
}

// Keeps the two copies of the role together: the node's, which Layer and ActionDescription read,
// and the toolkit's. The object's type and interfaces stay as MakeObject chose them.
void SetRole(AtkObject* object, Role role) {
    if (Node* n = NodeOf(object)) n->role = role;
    atk_object_set_role(object, AtkRoleOf(role));
}

AtkObject* Application() {
    if (!application) {
        application = ATK_OBJECT(g_object_new(ObjectType(), nullptr));
        atk_object_set_role(application, ATK_ROLE_APPLICATION);
        // The program's own name, as the desktop knows it from its command.
        atk_object_set_name(application, program_invocation_short_name);
    }
    return application;
}

// The order is the one RefChild and IndexInParent count by, and the positions in the bridge's
// children-changed signals are indexes into it.
std::vector<AtkObject*>& ApplicationChildren() {
    static std::vector<AtkObject*> children;  // one reference each
    return children;
}

// The top left of the frame or dialog an object is in, on the screen.
void WindowOrigin(AtkObject* object, Box* origin) {
    // Climbs until the next parent would be the application or there is none: from a button in a
    // panel in a frame it stops at the frame, and a frame is its own top.
    AtkObject* top = object;
    while (top && atk_object_get_parent(top) && atk_object_get_parent(top) != application)
        top = atk_object_get_parent(top);
    Node* n = NodeOf(top);
    // Without a node or a source the box is left as it was, so the caller must pass one already
    // set to zero.
    if (n && source) source->AskBox(n->id, -1, origin);
}

Source* TheSource() { return source; }
void SetSource(Source* s) { source = s; }

}  // namespace a11y::atk
