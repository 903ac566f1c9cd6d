// Reading a compiled dialog template (layout in dialog_format.h) into a
// window tree.  The data may be corrupt: nothing is read without checking it
// lies inside the template, and counts are never trusted for allocation.
#include <algorithm>
#include <cstring>

#include "platform/rc/dialog_format.h"
#include "platform/rc/little_endian.h"
#include "platform/rc/resources.h"

namespace {

using namespace dialog_format;

class TemplateParser {
public:
    explicit TemplateParser(const rc::LittleEndianReader& bytes) : bytes(bytes), dataStart(bytes.Size()) {}

    // Reads the item at cursor and, after it, its subtree; moves cursor past them.
    bool ReadTree(size_t& cursor, DialogItem& item) {
        // Items lie before all data: stop at the first one that runs into
        // data already referred to, instead of reading strings as items.
        if (cursor > dataStart || kItemSize > dataStart - cursor) return false;
        const size_t at = cursor;
        uint16_t status, children, cchClass, offClass, cchText, offText, id, offPres, offCtl;
        uint32_t style;
        int16_t x, y, cx, cy;
        if (!bytes.U16(at + kItemStatus, status) || !bytes.U16(at + kChildren, children) ||
            !bytes.U16(at + kCchClassName, cchClass) || !bytes.U16(at + kOffClassName, offClass) ||
            !bytes.U16(at + kCchText, cchText) || !bytes.U16(at + kOffText, offText) ||
            !bytes.U32(at + kStyle, style) || !bytes.S16(at + kX, x) || !bytes.S16(at + kY, y) ||
            !bytes.S16(at + kCx, cx) || !bytes.S16(at + kCy, cy) || !bytes.U16(at + kId, id) ||
            !bytes.U16(at + kOffPresParams, offPres) || !bytes.U16(at + kOffCtlData, offCtl))
            return false;
        cursor += kItemSize;
        ++itemCount;

        if (offPres != kNone) return false;  // no presentation parameter records in this format yet
        if (cchClass == 0) return false;
        if (!ReadString(offClass, cchClass, item.className) || !ReadString(offText, cchText, item.text)) return false;
        item.ctlData.clear();
        if (offCtl != kNone && !ReadControlData(offCtl, item.ctlData)) return false;
        (void)status;  // item status bits carry nothing yet

        item.style = style;
        item.x = x;
        item.y = y;
        item.cx = cx;
        item.cy = cy;
        item.id = id;
        item.children.clear();
        for (uint16_t i = 0; i < children; ++i) {
            DialogItem child;
            if (!ReadTree(cursor, child)) return false;
            item.children.push_back(std::move(child));
        }
        return true;
    }

    size_t DataStart() const { return dataStart; }
    size_t ItemCount() const { return itemCount; }

private:
    // A string of length cch at offset, followed by its zero, with no zero inside.
    bool ReadString(size_t offset, size_t cch, std::string& out) {
        if (!bytes.Holds(offset, cch + 1)) return false;
        const unsigned char* first = bytes.Data() + offset;
        if (first[cch] != 0 || std::memchr(first, 0, cch) != nullptr) return false;
        out.assign(reinterpret_cast<const char*>(first), cch);
        dataStart = std::min(dataStart, offset);
        return true;
    }

    bool ReadControlData(size_t offset, std::vector<unsigned char>& out) {
        uint16_t cb = 0;
        if (!bytes.U16(offset, cb) || cb < 2 || !bytes.Holds(offset, cb)) return false;
        out.assign(bytes.Data() + offset, bytes.Data() + offset + cb);
        dataStart = std::min(dataStart, offset);
        return true;
    }

    const rc::LittleEndianReader& bytes;  // the template, bounded by cbTemplate
    size_t dataStart;                     // lowest offset of any string or control data seen so far
    size_t itemCount = 0;                 // items read so far, for checking the focus index
};

}  // namespace

bool ParseDialogTemplate(const unsigned char* data, size_t size, DialogTemplate& out) {
    if (data == nullptr) return false;
    uint16_t cbTemplate = 0;
    if (!rc::LittleEndianReader(data, size).U16(kCbTemplate, cbTemplate)) return false;
    if (cbTemplate < kHeaderSize || cbTemplate > size) return false;

    const rc::LittleEndianReader bytes(data, cbTemplate);
    DialogTemplate result;
    uint16_t offItems = 0, coffPresParams = 0;
    if (!bytes.U16(kTemplateType, result.type) || !bytes.U16(kTemplateCodepage, result.codepage) ||
        !bytes.U16(kOffItems, offItems) || !bytes.U16(kTemplateStatus, result.status) ||
        !bytes.U16(kItemFocus, result.focusItem) || !bytes.U16(kCoffPresParams, coffPresParams))
        return false;
    if (offItems < kHeaderSize || coffPresParams != 0) return false;

    TemplateParser parser(bytes);
    size_t cursor = offItems;
    while (cursor < parser.DataStart()) {
        DialogItem root;
        if (!parser.ReadTree(cursor, root)) return false;
        result.roots.push_back(std::move(root));
    }
    // The items end exactly where the strings begin: no gap, no overlap.
    if (result.roots.empty() || cursor != parser.DataStart()) return false;
    if (result.focusItem != kNone && result.focusItem >= parser.ItemCount()) return false;

    out = std::move(result);
    return true;
}

bool ParseFrameControlData(const std::vector<unsigned char>& ctlData, FrameControlData& out) {
    const rc::LittleEndianReader bytes(ctlData.data(), ctlData.size());
    uint16_t cb = 0;
    FrameControlData result;
    if (!bytes.U16(0, cb) || cb != ctlData.size() || cb < kFrameCtlDataSize) return false;
    if (!bytes.U32(kFrameCreateFlags, result.flCreateFlags) || !bytes.U16(kFrameHmodResources, result.hmodResources) ||
        !bytes.U16(kFrameIdResources, result.idResources))
        return false;
    out = result;
    return true;
}
