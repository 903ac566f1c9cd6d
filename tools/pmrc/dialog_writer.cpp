// Writing a dialog template in the compiled format of dialog_format.h:
// the header, the items in pre-order, then the strings and control data.
#include <map>

#include "platform/rc/dialog_format.h"
#include "platform/rc/little_endian.h"
#include "tools/pmrc/compiler.h"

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
    std::optional<std::vector<unsigned char>> Write(const DialogTemplate& dialog) {
        out.clear();
        AppendU16(out, 0);  // cbTemplate, known at the end
        AppendU16(out, dialog.type);
        AppendU16(out, dialog.codepage);
        AppendU16(out, static_cast<uint16_t>(kHeaderSize));
        AppendU16(out, dialog.status);
        AppendU16(out, dialog.focusItem);
        AppendU16(out, 0);  // no presentation parameters
        for (const DialogItem& root : dialog.roots) WriteItem(root);

        // Equal strings are stored once: the empty texts of most windows share one zero.
        std::map<std::vector<unsigned char>, size_t> stored;
        for (const PendingData& data : pending) {
            auto [it, inserted] = stored.try_emplace(data.bytes, out.size());
            if (inserted) out.insert(out.end(), data.bytes.begin(), data.bytes.end());
            if (it->second > kMaxTemplateSize) return std::nullopt;
            StoreU16(out, data.fieldOffset, static_cast<uint16_t>(it->second));
        }
        if (out.size() > kMaxTemplateSize) return std::nullopt;
        StoreU16(out, kCbTemplate, static_cast<uint16_t>(out.size()));
        return out;
    }

private:
    void WriteItem(const DialogItem& item) {
        const size_t at = out.size();
        AppendU16(out, 0);  // item status
        AppendU16(out, static_cast<uint16_t>(item.children.size()));
        AppendU16(out, static_cast<uint16_t>(item.className.size()));
        AppendU16(out, 0);  // offClassName, known at the end
        AppendU16(out, static_cast<uint16_t>(item.text.size()));
        AppendU16(out, 0);  // offText
        AppendU32(out, item.style);
        AppendU16(out, static_cast<uint16_t>(item.x));
        AppendU16(out, static_cast<uint16_t>(item.y));
        AppendU16(out, static_cast<uint16_t>(item.cx));
        AppendU16(out, static_cast<uint16_t>(item.cy));
        AppendU16(out, static_cast<uint16_t>(item.id));
        AppendU16(out, kNone);  // no presentation parameters
        AppendU16(out, kNone);  // offCtlData, unless there is some
        pending.push_back({at + kOffClassName, Terminated(item.className)});
        pending.push_back({at + kOffText, Terminated(item.text)});
        if (!item.ctlData.empty()) pending.push_back({at + kOffCtlData, item.ctlData});
        for (const DialogItem& child : item.children) WriteItem(child);
    }

    static std::vector<unsigned char> Terminated(const std::string& s) {
        std::vector<unsigned char> bytes(s.begin(), s.end());
        bytes.push_back(0);
        return bytes;
    }

    std::vector<unsigned char> out;    // the template so far
    std::vector<PendingData> pending;  // data to place after the items
};

}  // namespace

std::optional<std::vector<unsigned char>> WriteDialogTemplate(const DialogTemplate& dialog) {
    return TemplateWriter().Write(dialog);
}

}  // namespace rc
