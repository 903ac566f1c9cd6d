// Writing a dialog template in the compiled format of dialog_format.h:
// the header, the items in pre-order, then the strings and control data.
#include <map>

#include "platform/rc/compiler.h"
#include "platform/rc/dialog_format.h"
#include "platform/rc/little_endian.h"

namespace rc {

namespace {

using namespace dialog_format;

// Where a string or control data record of an item is to be written, and
// the place in the items that gets its offset.
struct PendingData {
    size_t fieldOffset;                // the item's offset field
    std::vector<unsigned char> bytes;  // what goes in the data area
};

class TemplateWriter {
public:
    std::optional<std::vector<unsigned char>> write(const DialogTemplate& dialog) {
        out_.clear();
        append_u16(out_, 0);  // cbTemplate, known at the end
        append_u16(out_, dialog.type);
        append_u16(out_, dialog.codepage);
        append_u16(out_, static_cast<uint16_t>(kHeaderSize));
        append_u16(out_, dialog.status);
        append_u16(out_, dialog.focusItem);
        append_u16(out_, 0);  // no presentation parameters
        for (const DialogItem& root : dialog.roots) write_item(root);

        // Equal strings are stored once: the empty texts of most windows share one zero.
        std::map<std::vector<unsigned char>, size_t> stored;
        for (const PendingData& data : pending_) {
            auto [it, inserted] = stored.try_emplace(data.bytes, out_.size());
            if (inserted) out_.insert(out_.end(), data.bytes.begin(), data.bytes.end());
            if (it->second > kMaxTemplateSize) return std::nullopt;
            store_u16(out_, data.fieldOffset, static_cast<uint16_t>(it->second));
        }
        if (out_.size() > kMaxTemplateSize) return std::nullopt;
        store_u16(out_, kCbTemplate, static_cast<uint16_t>(out_.size()));
        return out_;
    }

private:
    void write_item(const DialogItem& item) {
        const size_t at = out_.size();
        append_u16(out_, 0);  // item status
        append_u16(out_, static_cast<uint16_t>(item.children.size()));
        append_u16(out_, static_cast<uint16_t>(item.className.size()));
        append_u16(out_, 0);  // offClassName, known at the end
        append_u16(out_, static_cast<uint16_t>(item.text.size()));
        append_u16(out_, 0);  // offText
        append_u32(out_, item.style);
        append_u16(out_, static_cast<uint16_t>(item.x));
        append_u16(out_, static_cast<uint16_t>(item.y));
        append_u16(out_, static_cast<uint16_t>(item.cx));
        append_u16(out_, static_cast<uint16_t>(item.cy));
        append_u16(out_, static_cast<uint16_t>(item.id));
        append_u16(out_, kNone);  // no presentation parameters
        append_u16(out_, kNone);  // offCtlData, unless there is some
        pending_.push_back({at + kOffClassName, terminated(item.className)});
        pending_.push_back({at + kOffText, terminated(item.text)});
        if (!item.ctlData.empty()) pending_.push_back({at + kOffCtlData, item.ctlData});
        for (const DialogItem& child : item.children) write_item(child);
    }

    static std::vector<unsigned char> terminated(const std::string& s) {
        std::vector<unsigned char> bytes(s.begin(), s.end());
        bytes.push_back(0);
        return bytes;
    }

    std::vector<unsigned char> out_;    // the template so far
    std::vector<PendingData> pending_;  // data to place after the items
};

}  // namespace

std::optional<std::vector<unsigned char>> write_dialog_template(const DialogTemplate& dialog) {
    return TemplateWriter().write(dialog);
}

}  // namespace rc
