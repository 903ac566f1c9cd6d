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
    explicit TemplateParser(const rc::LittleEndianReader& bytes) : bytes_(bytes), dataStart_(bytes.size()) {}

    // Reads the item at cursor and, after it, its subtree; moves cursor past them.
    bool read_tree(size_t& cursor, DialogItem& item) {
        // Items lie before all data: stop at the first one that runs into
        // data already referred to, instead of reading strings as items.
        if (cursor > dataStart_ || kItemSize > dataStart_ - cursor) return false;
        const size_t at = cursor;
        uint16_t status, children, cchClass, offClass, cchText, offText, id, offPres, offCtl;
        uint32_t style;
        int16_t x, y, cx, cy;
        if (!bytes_.u16(at + kItemStatus, status) || !bytes_.u16(at + kChildren, children) ||
            !bytes_.u16(at + kCchClassName, cchClass) || !bytes_.u16(at + kOffClassName, offClass) ||
            !bytes_.u16(at + kCchText, cchText) || !bytes_.u16(at + kOffText, offText) ||
            !bytes_.u32(at + kStyle, style) || !bytes_.s16(at + kX, x) || !bytes_.s16(at + kY, y) ||
            !bytes_.s16(at + kCx, cx) || !bytes_.s16(at + kCy, cy) || !bytes_.u16(at + kId, id) ||
            !bytes_.u16(at + kOffPresParams, offPres) || !bytes_.u16(at + kOffCtlData, offCtl))
            return false;
        cursor += kItemSize;
        ++itemCount_;

        if (offPres != kNone) return false;  // no presentation parameter records in this format yet
        if (cchClass == 0) return false;
        if (!read_string(offClass, cchClass, item.className) || !read_string(offText, cchText, item.text)) return false;
        item.ctlData.clear();
        if (offCtl != kNone && !read_control_data(offCtl, item.ctlData)) return false;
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
            if (!read_tree(cursor, child)) return false;
            item.children.push_back(std::move(child));
        }
        return true;
    }

    size_t data_start() const { return dataStart_; }
    size_t item_count() const { return itemCount_; }

private:
    // A string of length cch at offset, followed by its zero, with no zero inside.
    bool read_string(size_t offset, size_t cch, std::string& out) {
        if (!bytes_.holds(offset, cch + 1)) return false;
        const unsigned char* first = bytes_.data() + offset;
        if (first[cch] != 0 || std::memchr(first, 0, cch) != nullptr) return false;
        out.assign(reinterpret_cast<const char*>(first), cch);
        dataStart_ = std::min(dataStart_, offset);
        return true;
    }

    bool read_control_data(size_t offset, std::vector<unsigned char>& out) {
        uint16_t cb = 0;
        if (!bytes_.u16(offset, cb) || cb < 2 || !bytes_.holds(offset, cb)) return false;
        out.assign(bytes_.data() + offset, bytes_.data() + offset + cb);
        dataStart_ = std::min(dataStart_, offset);
        return true;
    }

    const rc::LittleEndianReader& bytes_;  // the template, bounded by cbTemplate
    size_t dataStart_;                     // lowest offset of any string or control data seen so far
    size_t itemCount_ = 0;                 // items read so far, for checking the focus index
};

}  // namespace

bool ParseDialogTemplate(const unsigned char* data, size_t size, DialogTemplate& out) {
    if (data == nullptr) return false;
    uint16_t cbTemplate = 0;
    if (!rc::LittleEndianReader(data, size).u16(kCbTemplate, cbTemplate)) return false;
    if (cbTemplate < kHeaderSize || cbTemplate > size) return false;

    const rc::LittleEndianReader bytes(data, cbTemplate);
    DialogTemplate result;
    uint16_t offItems = 0, coffPresParams = 0;
    if (!bytes.u16(kTemplateType, result.type) || !bytes.u16(kTemplateCodepage, result.codepage) ||
        !bytes.u16(kOffItems, offItems) || !bytes.u16(kTemplateStatus, result.status) ||
        !bytes.u16(kItemFocus, result.focusItem) || !bytes.u16(kCoffPresParams, coffPresParams))
        return false;
    if (offItems < kHeaderSize || coffPresParams != 0) return false;

    TemplateParser parser(bytes);
    size_t cursor = offItems;
    while (cursor < parser.data_start()) {
        DialogItem root;
        if (!parser.read_tree(cursor, root)) return false;
        result.roots.push_back(std::move(root));
    }
    // The items end exactly where the strings begin: no gap, no overlap.
    if (result.roots.empty() || cursor != parser.data_start()) return false;
    if (result.focusItem != kNone && result.focusItem >= parser.item_count()) return false;

    out = std::move(result);
    return true;
}

bool ParseFrameControlData(const std::vector<unsigned char>& ctlData, FrameControlData& out) {
    const rc::LittleEndianReader bytes(ctlData.data(), ctlData.size());
    uint16_t cb = 0;
    FrameControlData result;
    if (!bytes.u16(0, cb) || cb != ctlData.size() || cb < kFrameCtlDataSize) return false;
    if (!bytes.u32(kFrameCreateFlags, result.flCreateFlags) || !bytes.u16(kFrameHmodResources, result.hmodResources) ||
        !bytes.u16(kFrameIdResources, result.idResources))
        return false;
    out = result;
    return true;
}
