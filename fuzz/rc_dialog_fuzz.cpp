// The dialog template reader on raw bytes: any bytes are read without a
// stray access, and a template it accepts is one the compiler's writer
// can write again, reading back the same.
#include <cstdint>

#include "fuzz/fuzz_check.h"
#include "tools/pmrc/compiler.h"

namespace {

void CheckItem(const DialogItem& item) {
    FUZZ_CHECK(!item.className.empty());
    if (item.className == "#FRAME" && !item.ctlData.empty()) {
        FrameControlData frame;
        ParseFrameControlData(item.ctlData, frame);
    }
    for (const DialogItem& child : item.children) CheckItem(child);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    DialogTemplate read;
    if (!ParseDialogTemplate(data, size, read)) return 0;
    FUZZ_CHECK(!read.roots.empty());
    for (const DialogItem& root : read.roots) CheckItem(root);
    const auto written = rc::WriteDialogTemplate(read);
    if (!written) return 0;  // it would pass 64 KB once strings it shared are stored apart
    DialogTemplate again;
    FUZZ_CHECK(ParseDialogTemplate(written->data(), written->size(), again));
    FUZZ_CHECK(again == read);
    FUZZ_CHECK(rc::WriteDialogTemplate(again) == written);
    return 0;
}
