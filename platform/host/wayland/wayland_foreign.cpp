// Windows of other programs (xdg-foreign): a window's toplevel is exported
// when another program is to be told its handle, and a handle another
// program told us is imported to stand a window above the one it names (our
// askpass dialogs over their console).  A compositor without the protocol
// gives no handle, and a handle it cannot find leaves the window on its own.
#include <string>
#include <string_view>

#include "platform/host/wayland/wayland_driver.h"

namespace host::wayland {

namespace {
// Our handles are told apart from another host's (an X window's number).
constexpr std::string_view kHandlePrefix = "wayland:";
// The longest handle believed: compositors make short ones, and the text
// comes from the environment.
constexpr std::size_t kLongestHandle = 255;

WaylandWindow& WindowOf(void* data) { return *static_cast<WaylandWindow*>(data); }

const zxdg_exported_v2_listener kExportedListener = {
    [](void* data, zxdg_exported_v2*, const char* handle) {
        WindowOf(data).exportedHandle = handle && *handle ? handle : "";
    },
};

const zxdg_imported_v2_listener kImportedListener = {
    [](void* data, zxdg_imported_v2*) { Instance().OnImportedGone(WindowOf(data)); },
};
}  // namespace

std::string WaylandDriver::DesktopHandle(WindowId w) {
    WaylandWindow* window = Find(w);
    if (!window || !exporter || !window->toplevel) return {};
    if (!window->exported) {
        window->exported = zxdg_exporter_v2_export_toplevel(exporter, window->surface);
        zxdg_exported_v2_add_listener(window->exported, &kExportedListener, window);
        // The handle is the compositor's answer; what else comes meanwhile
        // waits in pending for the next Wait.
        if (wl_display_roundtrip(display) < 0) LostConnection();
    }
    return window->exportedHandle.empty() ? std::string() : std::string(kHandlePrefix) + window->exportedHandle;
}

void WaylandDriver::SetTransientForHandle(WindowId w, const std::string& handle) {
    WaylandWindow* window = Find(w);
    if (!window || !handle.starts_with(kHandlePrefix)) return;
    const std::string named = handle.substr(kHandlePrefix.size());
    if (named.empty() || named.size() > kLongestHandle || named.find('\0') != std::string::npos) return;
    DropImported(*window);
    window->foreignParent = named;
    ImportParent(*window);
    Flush();
}

void WaylandDriver::ImportParent(WaylandWindow& window) {
    // The child must be a toplevel already: imported at its role's making.
    if (!importer || !window.toplevel || window.foreignParent.empty() || window.imported) return;
    window.imported = zxdg_importer_v2_import_toplevel(importer, window.foreignParent.c_str());
    zxdg_imported_v2_add_listener(window.imported, &kImportedListener, &window);
    zxdg_imported_v2_set_parent_of(window.imported, window.surface);
}

void WaylandDriver::DropImported(WaylandWindow& window) {
    if (window.imported) zxdg_imported_v2_destroy(window.imported);
    window.imported = nullptr;
}

void WaylandDriver::DropExported(WaylandWindow& window) {
    if (window.exported) zxdg_exported_v2_destroy(window.exported);
    window.exported = nullptr;
    window.exportedHandle.clear();
}

// The window it named has gone (or never was): ours stands alone, as the
// protocol asks, and the handle is of no more use.
void WaylandDriver::OnImportedGone(WaylandWindow& window) {
    DropImported(window);
    window.foreignParent.clear();
}

}  // namespace host::wayland
