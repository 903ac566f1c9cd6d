// Resources linked into a program, and the readers of their two compiled
// formats: dialog templates (RT_DIALOG) and pointers (RT_POINTER).
//
// pmrc compiles a program's resource script into a C++ source file that holds
// the bytes and registers them here before main runs; the window system finds
// them by type and id and reads them with the functions below.  The byte
// layouts are described in dialog_format.h and pointer_format.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/api/types.h"

// One compiled resource in a program's static resource table.
struct ResourceEntry {
    ULONG type;                 // RT_ resource type
    ULONG id;                   // id within its type
    const unsigned char* data;  // the compiled bytes (static storage)
    ULONG size;                 // number of bytes at data
};

// Adds a table of resources.  The table is kept by reference, so it must be
// static data, as the generated resource sources make it.  Where two tables
// hold the same type and id, the one registered last is found.
void RegisterResources(const ResourceEntry* entries, size_t count);

// The registered resource of that type and id, null when there is none.
const ResourceEntry* FindResource(ULONG type, ULONG id);

// One window of a dialog template, with the windows created inside it.
struct DialogItem {
    std::string className;               // "#FRAME" style name of a standard control, or a registered class
    std::string text;                    // window text, code page bytes without the terminating zero
    ULONG style = 0;                     // WS_ bits and the class's own style bits
    LONG x = 0, y = 0, cx = 0, cy = 0;   // position and size in the parent
    ULONG id = 0;                        // window id
    std::vector<unsigned char> ctlData;  // the whole control data record, its size word first; empty when none
    std::vector<DialogItem> children;    // windows created inside this one, in template order

    bool operator==(const DialogItem&) const = default;
};

struct DialogTemplate {
    USHORT type = 0;                // template type, 0
    USHORT codepage = 0;            // code page of the texts
    USHORT status = 0;              // template status
    USHORT focusItem = 0xFFFF;      // index in template order of the item to focus first, 0xFFFF for none
    std::vector<DialogItem> roots;  // the top-level windows (normally one frame)

    bool operator==(const DialogTemplate&) const = default;
};

// Reads a compiled dialog template.  Every size, count and offset is checked
// against size: corrupt or truncated data gives false, out left unchanged.
bool ParseDialogTemplate(const unsigned char* data, size_t size, DialogTemplate& out);

// A frame window's control data record, as a DialogItem of class "#FRAME"
// carries it in ctlData.
struct FrameControlData {
    ULONG flCreateFlags = 0;   // FCF_ flags: which frame controls to create
    USHORT hmodResources = 0;  // module of the frame's resources, 0 for the program
    USHORT idResources = 0;    // id of the frame's resources (its icon)
};

// False when ctlData is not a frame control data record.
bool ParseFrameControlData(const std::vector<unsigned char>& ctlData, FrameControlData& out);

// A decoded pointer (icon), ready for the host.
struct Icon {
    int cx = 0, cy = 0;              // size in pixels
    int xHotspot = 0, yHotspot = 0;  // hot spot, from the bottom left as stored
    std::vector<uint32_t> argb;      // cx * cy pixels 0xAARRGGBB, row 0 at the top; alpha 0 where transparent
};

// Reads a compiled pointer.  Sizes are checked against size: corrupt or
// truncated data gives false, out left unchanged.
bool DecodePointer(const unsigned char* data, size_t size, Icon& out);
