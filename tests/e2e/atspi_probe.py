"""A screen reader's view of the accessibility bus, for test_access.

  atspi_probe.py tree APP      prints APP's tree as JSON: role, name, description, states,
                               text, caret, extents (screen), children
  atspi_probe.py listen APP    prints one JSON line per text or caret event of
                               APP, after a line "listening", until killed
  atspi_probe.py press APP NAME  does the first action of APP's push button
                               or menu item NAME, as a screen reader's user
                               would; prints what doAction answered

Runs under Debian's own python3, which has the introspection bindings."""

import json
import sys

import pyatspi


def app_named(name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == name:
            return app
    return None


def node(obj):
    out = {"role": obj.getRoleName(), "name": obj.name, "description": obj.description,
           "states": sorted(pyatspi.stateToString(s) for s in obj.getState().getStates())}
    try:
        text = obj.queryText()
    except NotImplementedError:
        text = None
    if text is not None:
        out["text"] = text.getText(0, -1)
        out["caret"] = text.caretOffset
        out["count"] = text.characterCount
        if text.characterCount:
            out["line0"] = list(text.getTextAtOffset(0, pyatspi.TEXT_BOUNDARY_LINE_START))
            out["string0"] = list(text.getStringAtOffset(0, pyatspi.TEXT_GRANULARITY_LINE))
            out["char0"] = list(text.getCharacterExtents(0, pyatspi.DESKTOP_COORDS))
            x, y, width, height = out["char0"]
            out["offset_at_char0"] = text.getOffsetAtPoint(x + 1, y + height // 2, pyatspi.DESKTOP_COORDS)
    try:
        action = obj.queryAction()
        out["actions"] = [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        pass
    try:
        extents = obj.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        out["extents"] = [extents.x, extents.y, extents.width, extents.height]
    except NotImplementedError:
        pass
    out["children"] = [node(obj.getChildAtIndex(i)) for i in range(obj.childCount)]
    return out


def tree(name):
    app = app_named(name)
    print(json.dumps(node(app) if app is not None else None))


PRESSABLE = ("push button", "menu item", "check menu item", "radio menu item")


def find(obj, roles, name):
    if obj.getRoleName() in roles and obj.name == name:
        return obj
    for i in range(obj.childCount):
        found = find(obj.getChildAtIndex(i), roles, name)
        if found is not None:
            return found
    return None


def press(name, button):
    app = app_named(name)
    target = find(app, PRESSABLE, button) if app is not None else None
    print(json.dumps(target.queryAction().doAction(0) if target is not None else None))


def listen(name):
    def seen(event):
        try:
            app = event.source.getApplication()
            if app is None or app.name != name:
                return
            print(json.dumps({"type": event.type, "source": event.source.name,
                              "detail1": event.detail1, "detail2": event.detail2,
                              "data": event.any_data if isinstance(event.any_data, str) else None}),
                  flush=True)
        except Exception:  # an object gone meanwhile
            pass
    pyatspi.Registry.registerEventListener(seen, "object:text-changed", "object:text-caret-moved",
                                           "object:state-changed:focused")
    print("listening", flush=True)
    pyatspi.Registry.start()


if __name__ == "__main__":
    {"tree": tree, "listen": listen, "press": press}[sys.argv[1]](*sys.argv[2:])
