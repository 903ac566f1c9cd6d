// The compiled dialog template (resource type RT_DIALOG).
//
// All numbers little-endian, no padding anywhere.  Offsets count from the
// first byte of the template.
//
// Header, 14 bytes:
//    0  u16 cbTemplate        size of the whole template in bytes
//    2  u16 type              template type, 0
//    4  u16 codepage          code page of every text, 437
//    6  u16 offItems          offset of the first item, 14
//    8  u16 fsTemplateStatus  1
//   10  u16 iItemFocus        index in template order of the item that gets
//                             the focus first; 0xFFFF: none
//   12  u16 coffPresParams    0: presentation parameters are not stored yet
//
// Items, 30 bytes each, one after another from offItems, in template order:
// a pre-order walk of the window tree, every item followed by its direct
// children (each again followed by its own).  Several top-level trees may
// follow each other; the item array ends where the string area begins.
//    0  u16 fsItemStatus      0
//    2  u16 cChildren         number of direct children that follow
//    4  u16 cchClassName      length of the class name, not counting its zero
//    6  u16 offClassName      offset of the class name
//    8  u16 cchText           length of the window text, not counting its zero
//   10  u16 offText           offset of the window text
//   12  u32 flStyle           window style
//   16  s16 x, y, cx, cy      position and size in the parent
//   24  u16 id                window id
//   26  u16 offPresParams     0xFFFF: none (the only value accepted)
//   28  u16 offCtlData        offset of the control data record; 0xFFFF: none
//
// Strings and control data follow the items.  Every string ends with a zero
// byte and holds no other zero; a class name is never empty.  The string area
// begins at the lowest offset any item refers to, which must be exactly the
// end of the items.
//
// A control data record starts with its own size in bytes (u16, counting the
// size word).  The frame's (class "#FRAME"), 10 bytes:
//    0  u16 cb                10
//    2  u32 flCreateFlags     FCF_ flags
//    6  u16 hmodResources     0: the program's own resources
//    8  u16 idResources       id of the frame's icon, the dialog's id
#pragma once

#include <cstddef>
#include <cstdint>

namespace dialog_format {

constexpr size_t kHeaderSize = 14;
constexpr size_t kItemSize = 30;
constexpr size_t kMaxTemplateSize = 0xFFFF;  // cbTemplate is 16 bits

constexpr uint16_t kType = 0;
constexpr uint16_t kCodepage = 437;
constexpr uint16_t kStatus = 1;
constexpr uint16_t kNone = 0xFFFF;  // no focus item, no presentation parameters, no control data

// Header field offsets.
constexpr size_t kCbTemplate = 0;
constexpr size_t kTemplateType = 2;
constexpr size_t kTemplateCodepage = 4;
constexpr size_t kOffItems = 6;
constexpr size_t kTemplateStatus = 8;
constexpr size_t kItemFocus = 10;
constexpr size_t kCoffPresParams = 12;

// Item field offsets.
constexpr size_t kItemStatus = 0;
constexpr size_t kChildren = 2;
constexpr size_t kCchClassName = 4;
constexpr size_t kOffClassName = 6;
constexpr size_t kCchText = 8;
constexpr size_t kOffText = 10;
constexpr size_t kStyle = 12;
constexpr size_t kX = 16;
constexpr size_t kY = 18;
constexpr size_t kCx = 20;
constexpr size_t kCy = 22;
constexpr size_t kId = 24;
constexpr size_t kOffPresParams = 26;
constexpr size_t kOffCtlData = 28;

// The frame's control data record.
constexpr size_t kFrameCtlDataSize = 10;
constexpr size_t kFrameCreateFlags = 2;
constexpr size_t kFrameHmodResources = 6;
constexpr size_t kFrameIdResources = 8;

}  // namespace dialog_format
