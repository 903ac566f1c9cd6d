// Reading compiled dialog templates: the documented layout, the compiler's
// output read back, and corrupt data refused without reading out of bounds.
#include <gtest/gtest.h>

#include <functional>

#include "platform/rc/resources.h"
#include "tools/pmrc/compiler.h"

namespace {

// Feeds byte vectors to ParseDialogTemplate and ParseFrameControlData: one laid out by hand, some
// written by the compiler from sample_template, and many damaged copies of those. Damage is done
// with put16, which overwrites two existing bytes, low byte first, and so needs at + 1 inside the
// vector. Good input must read back field for field. Bad input must be refused with the caller's
// output unchanged, and with no read outside the vector, which is why the tests use vectors of
// exactly the size passed.
void put16(std::vector<unsigned char>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// Low byte first, as the template stores its words: 437, or 0x01B5, becomes B5 01.
std::vector<unsigned char> words(std::initializer_list<uint16_t> values) {
    std::vector<unsigned char> bytes;
    for (uint16_t v : values) {
        bytes.push_back(static_cast<unsigned char>(v));
        bytes.push_back(static_cast<unsigned char>(v >> 8));
    }
    return bytes;
}

TEST(DialogTemplate, ReadsTheDocumentedLayout) {
    // Header, one item, then "#X", "hi" and a 4-byte control data record.
    std::vector<unsigned char> bytes = words({54,     0, 437, 14,  1,      0,      0,               // header
                                              0,      0, 2,   44,  2,      47,     0x5678, 0x1234,  // item ...
                                              0xFFFB, 7, 300, 400, 0x8008, 0xFFFF, 50});            // ... item
    // The header's 7 words and the item's 15 take 14 + 30 = 44 bytes, so the class name lies at
    // 44, the text at 47 and the control data at 50. Both lengths in the item are 2, as they leave
    // out the zero byte.
    for (unsigned char c : {'#', 'X', '\0', 'h', 'i', '\0'}) bytes.push_back(c);
    // The first word of control data is its length and counts itself: 2 bytes of length and 2 of
    // content make 4.
    for (unsigned char c : {4, 0, 0xAB, 0xCD}) bytes.push_back(c);
    // Must equal the size given in the template's first word.
    ASSERT_EQ(bytes.size(), 54u);

    DialogTemplate t;
    ASSERT_TRUE(ParseDialogTemplate(bytes.data(), bytes.size(), t));
    EXPECT_EQ(t.codepage, 437);
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.focusItem, 0);
    ASSERT_EQ(t.roots.size(), 1u);
    const DialogItem& item = t.roots[0];
    EXPECT_EQ(item.className, "#X");
    EXPECT_EQ(item.text, "hi");
    // Two words, the low one first: 0x5678, then 0x1234.
    EXPECT_EQ(item.style, 0x12345678u);
    // Coordinates are signed words, so 0xFFFB reads as -5, while the id 0x8008 must stay positive.
    EXPECT_EQ(item.x, -5);
    EXPECT_EQ(item.y, 7);
    EXPECT_EQ(item.cx, 300);
    EXPECT_EQ(item.cy, 400);
    EXPECT_EQ(item.id, 0x8008u);
    EXPECT_EQ(item.ctlData, (std::vector<unsigned char>{4, 0, 0xAB, 0xCD}));
    EXPECT_TRUE(item.children.empty());
}

// Derives style, x and cy from the id, so that fields or items mixed up on the way show as a
// difference: id 3 gives style 0x80000003, x -3 and cy 6.
DialogItem window(const char* className, const char* text, ULONG id, std::vector<DialogItem> children = {}) {
    DialogItem item;
    item.className = className;
    item.text = text;
    item.id = id;
    item.style = 0x80000000u | id;
    item.x = -static_cast<LONG>(id);
    item.cy = static_cast<LONG>(id) * 2;
    item.children = std::move(children);
    return item;
}

// Two top-level trees, nesting, shared and distinct texts, control data.
DialogTemplate sample_template() {
    DialogTemplate t;
    t.codepage = 437;
    t.status = 1;
    // An index from 0 over the items in template order, here the entry field.
    t.focusItem = 3;
    DialogItem frame = window("#FRAME", "Title", 1,
                              {window("Client", "", 2, {window("#MLE", "", 3), window("#ENTRYFIELD", "input", 4)}),
                               window("#MLE", "Title", 5)});
    // A length word of 10, four bytes of creation flags, two zero bytes, then the resource id 1.
    frame.ctlData = {10, 0, 0x3F, 0x50, 0, 0, 0, 0, 1, 0};
    t.roots = {frame, window("#FRAME", "second", 6)};
    return t;
}

TEST(DialogTemplate, CompiledTreeReadsBackUnchanged) {
    const DialogTemplate original = sample_template();
    const auto bytes = rc::WriteDialogTemplate(original);
    // The writer returns no value when it refuses, so this must hold before bytes is used.
    ASSERT_TRUE(bytes.has_value());
    DialogTemplate read;
    ASSERT_TRUE(ParseDialogTemplate(bytes->data(), bytes->size(), read));
    EXPECT_TRUE(read == original);
}

// Sizes and offsets are 16-bit words, which cannot reach past a text of 70000 characters. The
// writer must refuse, not cut them.
TEST(DialogTemplate, WriterRefusesTemplatesPast64K) {
    DialogTemplate t = sample_template();
    t.roots[1].text.assign(70000, 'x');
    EXPECT_FALSE(rc::WriteDialogTemplate(t).has_value());
}

// The sample compiled: header at 0, items at 14 + 30 * i in template order
// (frame, client, MLE, entry field, MLE, second frame), strings from 194.
std::vector<unsigned char> sample_bytes() { return *rc::WriteDialogTemplate(sample_template()); }
// Byte offset of an item's record. With six items, item(5) is 164 and the strings start at 14 + 6
// * 30 = 194.
constexpr size_t item(size_t index) { return 14 + 30 * index; }
// Byte offsets of words within an item's 30-byte record, to be added to item(index).
constexpr size_t kChildren = 2, kCchClass = 4, kOffClass = 6, kCchText = 8, kOffText = 10, kOffPres = 26, kOffCtl = 28;

// A description, also used to name the test, and a change made to a fresh copy of the sample
// bytes.
struct Corruption {
    const char* what;
    std::function<void(std::vector<unsigned char>&)> apply;
};

uint16_t get16(const std::vector<unsigned char>& b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }
uint16_t size16(const std::vector<unsigned char>& b) { return static_cast<uint16_t>(b.size()); }

// Each entry breaks one rule, mostly by the smallest step. The six items have indexes 0 to 5, so a
// focus of 6 is the first bad one; the client has four items after it, so 5 children are one too
// many; "Title" given length 4 is followed by 'e' and not by zero. Offsets 0, 6, 10 and 12 are the
// header's size, start of items, focus and presentation parameters.
const Corruption kCorruptions[] = {
    {"empty", [](auto& b) { b.clear(); }},
    {"one byte", [](auto& b) { b.resize(1); }},
    {"size word past the data", [](auto& b) { put16(b, 0, static_cast<uint16_t>(b.size() + 1)); }},
    {"size word inside the header", [](auto& b) { put16(b, 0, 13); }},
    {"items start inside the header", [](auto& b) { put16(b, 6, 12); }},
    {"items start at the end", [](auto& b) { put16(b, 6, size16(b)); }},
    {"presentation parameters in the header", [](auto& b) { put16(b, 12, 1); }},
    {"focus index past the last item", [](auto& b) { put16(b, 10, 6); }},
    {"class name past the end", [](auto& b) { put16(b, item(0) + kOffClass, size16(b)); }},
    {"class name running past the end", [](auto& b) { put16(b, item(1) + kCchClass, 0xFFFF); }},
    {"class name empty", [](auto& b) { put16(b, item(2) + kCchClass, 0); }},
    {"text length covering its zero", [](auto& b) { put16(b, item(2) + kCchText, 1); }},
    {"text length short of its zero", [](auto& b) { put16(b, item(0) + kCchText, 4); }},
    {"text without its zero at the end",
     [](auto& b) {
         // Places a one-character text on the last byte, so its zero would lie just past the end.
         put16(b, item(5) + kOffText, size16(b) - 1);
         put16(b, item(5) + kCchText, 1);
     }},
    {"string inside the items", [](auto& b) { put16(b, item(3) + kOffText, item(1)); }},
    {"control data past the end", [](auto& b) { put16(b, item(0) + kOffCtl, size16(b) - 1); }},
    {"control data longer than the template", [](auto& b) { put16(b, get16(b, item(0) + kOffCtl), 0x100); }},
    {"control data shorter than its size word", [](auto& b) { put16(b, get16(b, item(0) + kOffCtl), 1); }},
    {"presentation parameters on an item", [](auto& b) { put16(b, item(4) + kOffPres, 0); }},
    {"more children than there are items", [](auto& b) { put16(b, item(1) + kChildren, 5); }},
    {"child count at its maximum", [](auto& b) { put16(b, item(5) + kChildren, 0xFFFF); }},
};

void PrintTo(const Corruption& c, std::ostream* os) { *os << c.what; }

class DialogTemplateCorruption : public testing::TestWithParam<Corruption> {};

TEST_P(DialogTemplateCorruption, IsRefusedAndLeavesTheOutputAlone) {
    std::vector<unsigned char> bytes = sample_bytes();
    GetParam().apply(bytes);
    DialogTemplate out;
    // A mark that a refused parse must leave alone, which shows that the output is written only on
    // success.
    out.codepage = 1234;
    EXPECT_FALSE(ParseDialogTemplate(bytes.data(), bytes.size(), out));
    EXPECT_EQ(out.codepage, 1234);
    EXPECT_TRUE(out.roots.empty());
}

INSTANTIATE_TEST_SUITE_P(Table, DialogTemplateCorruption, testing::ValuesIn(kCorruptions),
                         [](const testing::TestParamInfo<Corruption>& info) {
                             // Keeps letters and digits only, as in "one byte" to "onebyte", since
                             // a test name may not hold spaces.
                             std::string name;
                             for (const char* c = info.param.what; *c; ++c)
                                 if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                             return name;
                         });

TEST(DialogTemplate, EveryTruncationIsRefused) {
    const std::vector<unsigned char> whole = sample_bytes();
    DialogTemplate out;
    ASSERT_TRUE(ParseDialogTemplate(whole.data(), whole.size(), out));
    // A null pointer is refused even with a plausible size.
    EXPECT_FALSE(ParseDialogTemplate(nullptr, whole.size(), out));
    for (size_t size = 0; size < whole.size(); ++size) {
        // An exact-size copy, so a read past the end is caught by a sanitizer.
        std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        // Without this the wrong size word alone would get the copy refused, and the checks on
        // items and strings would not be reached. Copies of 0 and 1 bytes have no room for the
        // word.
        if (size >= 2) put16(cut, 0, static_cast<uint16_t>(size));  // claims to be complete
        EXPECT_FALSE(ParseDialogTemplate(cut.data(), cut.size(), out)) << "size " << size;
    }
}

// Items, texts and control data bytes held by a parsed tree: all of it was read from the template.
size_t HeldBytes(const std::vector<DialogItem>& items) {
    size_t held = 0;
    // Counts 1 for the item itself, so a tree with more items than the bytes could describe breaks
    // the limit even when its texts are empty.
    for (const DialogItem& item : items) held += 1 + item.text.size() + item.ctlData.size() + HeldBytes(item.children);
    return held;
}

TEST(DialogTemplate, ExtremeValuesInAnyWordStayInBounds) {
    const std::vector<unsigned char> whole = sample_bytes();
    const uint16_t size = static_cast<uint16_t>(whole.size());
    DialogTemplate untouched;
    untouched.codepage = 1234;
    // Moves one byte at a time, not two, so values also land across the border of two fields.
    for (size_t at = 0; at + 1 < whole.size(); ++at) {
        // Zero and one, the end of the header, both sides of the sign bit, the largest word, and
        // the last offset inside the template next to the first one outside.
        for (uint16_t value : {uint16_t{0}, uint16_t{1}, uint16_t{14}, uint16_t{0x7FFF}, uint16_t{0x8000},
                               uint16_t{0xFFFF}, static_cast<uint16_t>(size - 1), size}) {
            std::vector<unsigned char> bytes = whole;
            put16(bytes, at, value);
            // A new copy each time, as a successful parse fills it.
            DialogTemplate out = untouched;
            // Any answer, but no stray read (the sanitizers watch), and only what the bytes hold.
            if (ParseDialogTemplate(bytes.data(), bytes.size(), out))
                EXPECT_LE(HeldBytes(out.roots), bytes.size()) << "word " << at << " = " << value;
            else EXPECT_EQ(out, untouched) << "word " << at << " = " << value << ": refused, yet changed";
        }
    }
}

TEST(DialogTemplate, FrameControlDataNeedsItsWholeRecord) {
    FrameControlData data;
    // The id 100 is the last word, at bytes 8 and 9; the flags read low byte first as 0x503F.
    const std::vector<unsigned char> record = {10, 0, 0x3F, 0x50, 0, 0, 0, 0, 100, 0};
    ASSERT_TRUE(ParseFrameControlData(record, data));
    EXPECT_EQ(data.flCreateFlags, 0x503Fu);
    EXPECT_EQ(data.idResources, 100);
    // Nothing, a cut record, a record whose length word agrees with its 4 bytes but is too short
    // for the fields, and a full one lacking its last byte.
    for (const auto& bad :
         {std::vector<unsigned char>{}, std::vector<unsigned char>{10, 0, 0x3F},
          std::vector<unsigned char>{4, 0, 0x3F, 0x50}, std::vector<unsigned char>(record.begin(), record.end() - 1)})
        EXPECT_FALSE(ParseFrameControlData(bad, data)) << bad.size();
}

}  // namespace
