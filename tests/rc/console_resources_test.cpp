// The program's compiled resources, as the window system will find them.
// Expected values are written out as numbers, so a wrong header constant
// shows here too.
#include <gtest/gtest.h>

#include "platform/api/win.h"
#include "platform/rc/resources.h"
#include "window/console.h"

namespace {

// Parsed once, on the first call, and shared from then on. If the resource is absent or refused,
// the failure is recorded during that call and a default template is returned, whose lack of roots
// stops the caller at its ASSERT.
const DialogTemplate& console_template() {
    static const DialogTemplate parsed = [] {
        DialogTemplate t;
        const ResourceEntry* entry = FindResource(RT_DIALOG, ID_CONSOLE);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and this lambda must
        // return a template. The if below therefore guards the use of entry.
        EXPECT_NE(entry, nullptr) << "dialog 100 is not registered";
        if (entry != nullptr) {
            EXPECT_TRUE(ParseDialogTemplate(entry->data, entry->size, t));
        }
        return t;
    }();
    return parsed;
}

void expect_item(const DialogItem& item, const char* className, ULONG id, ULONG style, LONG cy, size_t children) {
    // The checks below are shared by several items, so the trace adds the class name to a failure
    // to tell which one it was.
    SCOPED_TRACE(className);
    EXPECT_EQ(item.className, className);
    EXPECT_EQ(item.text, "");
    EXPECT_EQ(item.id, id);
    EXPECT_EQ(item.style, style);
    // Position and width are fixed at zero for each item; only the height is a parameter, because
    // the entry field has 8.
    EXPECT_EQ(item.x, 0);
    EXPECT_EQ(item.y, 0);
    EXPECT_EQ(item.cx, 0);
    EXPECT_EQ(item.cy, cy);
    EXPECT_EQ(item.children.size(), children);
}

TEST(ConsoleResources, DialogTemplateHoldsTheConsoleTree) {
    const DialogTemplate& t = console_template();
    EXPECT_EQ(t.type, 0);
    EXPECT_EQ(t.codepage, 437);
    EXPECT_EQ(t.status, 1);
    EXPECT_EQ(t.focusItem, 0xFFFF);
    ASSERT_EQ(t.roots.size(), 1u);

    const DialogItem& frame = t.roots[0];
    expect_item(frame, "#FRAME", 100, 0, 0, 1);
    FrameControlData frameData;
    ASSERT_TRUE(ParseFrameControlData(frame.ctlData, frameData));
    // Ten bytes are a 2-byte size, 4 bytes of flags, a 2-byte module and a 2-byte resource id.
    EXPECT_EQ(frame.ctlData.size(), 10u);
    EXPECT_EQ(frameData.flCreateFlags, 0x0000503Fu);
    EXPECT_EQ(frameData.hmodResources, 0);
    EXPECT_EQ(frameData.idResources, 100);
    ASSERT_EQ(frame.children.size(), 1u);

    const DialogItem& client = frame.children[0];
    expect_item(client, "Mervolat Class", 0x8008, 0x80000000u, 0, 2);
    ASSERT_EQ(client.children.size(), 2u);
    expect_item(client.children[0], "#MLE", 101, 0x8000009Cu, 0, 0);
    expect_item(client.children[1], "#ENTRYFIELD", 102, 0x8002000Cu, 8, 0);
    // Only the frame carries control data. The list holds pointers, so the items are not copied
    // along with their children.
    for (const DialogItem* item : {&client, &client.children[0], &client.children[1]})
        EXPECT_TRUE(item->ctlData.empty()) << item->className;
}

TEST(ConsoleResources, IconIsOpaqueInTheMiddleWithTransparentCorners) {
    const ResourceEntry* entry = FindResource(RT_POINTER, ID_CONSOLE);
    ASSERT_NE(entry, nullptr);
    Icon icon;
    ASSERT_TRUE(DecodePointer(entry->data, entry->size, icon));
    ASSERT_EQ(icon.cx, 32);
    ASSERT_EQ(icon.cy, 32);
    // Pixels are stored row by row from the top, 32 to a row, so (31, 31) is element 1023. The top
    // eight bits are the alpha.
    auto alpha = [&](int x, int y) { return icon.argb[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)] >> 24; };
    for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 31}, {31, 31}}) EXPECT_EQ(alpha(x, y), 0u) << x << "," << y;
    // Checks the middle 16 by 16 block, columns and rows 8 to 23, and leaves the shape of the edge
    // free.
    for (int y = 8; y < 24; ++y)
        for (int x = 8; x < 24; ++x) EXPECT_EQ(alpha(x, y), 0xFFu) << x << "," << y;
}

TEST(ResourceTable, FindsByTypeAndIdAndLaterTablesHideEarlierOnes) {
    // Nothing here takes the tables out again, so they are static to outlive the test. Ids 900 and
    // 901 keep clear of the console's id 100, which other tests look up.
    static const unsigned char first[] = {1}, second[] = {2};
    static const ResourceEntry earlier[] = {{RT_POINTER, 900, first, 1}, {RT_DIALOG, 901, first, 1}};
    static const ResourceEntry later[] = {{RT_POINTER, 900, second, 1}};
    // The order matters: the table registered second must win for pointer 900, while dialog 901,
    // found only in the first, stays visible.
    RegisterResources(earlier, 2);
    RegisterResources(later, 1);
    ASSERT_NE(FindResource(RT_POINTER, 900), nullptr);
    EXPECT_EQ(FindResource(RT_POINTER, 900)->data, second);
    EXPECT_EQ(FindResource(RT_DIALOG, 901)->data, first);
    // Type and id must both match: 900 exists only as a pointer and 901 only as a dialog.
    EXPECT_EQ(FindResource(RT_DIALOG, 900), nullptr);
    EXPECT_EQ(FindResource(RT_POINTER, 901), nullptr);
    EXPECT_NE(FindResource(RT_DIALOG, ID_CONSOLE), nullptr);  // the program's table is still searched
}

}  // namespace
