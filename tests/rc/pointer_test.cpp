// Reading compiled pointers: the documented layout decoded for the host (top
// row first, transparent where the masks say), the compiler's icons read
// back, and corrupt data refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "platform/rc/resources.h"
#include "tools/pmrc/compiler.h"

namespace {

// Overwrites two bytes in place, low byte first. The vector is not grown or range-checked, so at +
// 1 must already lie inside it.
void put16(std::vector<unsigned char>& bytes, size_t at, uint16_t value) {
    bytes[at] = static_cast<unsigned char>(value);
    bytes[at + 1] = static_cast<unsigned char>(value >> 8);
}

// A 3 x 2 pointer written by hand from the format description.
//   top row:    red, transparent (AND 1 XOR 0), green
//   bottom row: inverting (AND 1 XOR 1), blue, red
std::vector<unsigned char> three_by_two() {
    // Little-endian 16-bit fields follow the two magic bytes: width at offset 2, height at 4, bit
    // count at 6, hot spot x at 8 and y at 10. The corruptions below patch these same offsets.
    std::vector<unsigned char> b = {'C', 'I', 3, 0, 2, 0, 4, 0, 2, 0, 1, 0};
    const unsigned char palette[16][3] = {{0, 0, 0}, {0x00, 0x00, 0xFF}, {0x00, 0xFF, 0x00}, {0xFF, 0x00, 0x00}};
    for (const auto& bgr : palette) b.insert(b.end(), bgr, bgr + 3);
    // Rows bottom first, each padded to 4 bytes; leftmost pixel in the top bit.
    const unsigned char andMask[] = {0b1000'0000, 0, 0, 0, 0b0100'0000, 0, 0, 0};
    const unsigned char xorMask[] = {0b1000'0000, 0, 0, 0, 0b0000'0000, 0, 0, 0};
    // Bottom row 0x03 0x10 holds indices 0, 3, 1: the inverting pixel, blue, red. Top row 0x1F
    // 0x20 holds 1, 15, 2: red, an index the AND mask hides, green. The last nibble used in each
    // row is padding.
    const unsigned char colours[] = {0x03, 0x10, 0, 0, 0x1F, 0x20, 0, 0};  // high nibble is the left pixel
    b.insert(b.end(), std::begin(andMask), std::end(andMask));
    b.insert(b.end(), std::begin(xorMask), std::end(xorMask));
    b.insert(b.end(), std::begin(colours), std::end(colours));
    return b;
}

TEST(Pointer, DecodesTopRowFirstWithMasksAndBgrPalette) {
    const std::vector<unsigned char> bytes = three_by_two();
    Icon icon;
    ASSERT_TRUE(DecodePointer(bytes.data(), bytes.size(), icon));
    EXPECT_EQ(icon.cx, 3);
    EXPECT_EQ(icon.cy, 2);
    EXPECT_EQ(icon.xHotspot, 2);
    EXPECT_EQ(icon.yHotspot, 1);
    // Both masked pixels come out as zero: the transparent one at top middle and the inverting one
    // at bottom left.
    const std::vector<uint32_t> expected = {0xFFFF0000, 0x00000000, 0xFF00FF00,   // top
                                            0x00000000, 0xFF0000FF, 0xFFFF0000};  // bottom
    EXPECT_EQ(icon.argb, expected);
}

struct Corruption {
    const char* what;
    void (*apply)(std::vector<unsigned char>&);
};

// Each entry damages a fresh copy of the valid 84-byte pointer in one respect, so a refusal can be
// put down to that. Hot spot limits are exclusive: x = 3 is refused for width 3, y = 2 for height
// 2.
const Corruption kCorruptions[] = {
    {"empty", [](std::vector<unsigned char>& b) { b.clear(); }},
    {"bad magic", [](std::vector<unsigned char>& b) { b[1] = 'X'; }},
    {"monochrome bit count", [](std::vector<unsigned char>& b) { put16(b, 6, 1); }},
    {"256-colour bit count", [](std::vector<unsigned char>& b) { put16(b, 6, 8); }},
    {"no width", [](std::vector<unsigned char>& b) { put16(b, 2, 0); }},
    {"no height", [](std::vector<unsigned char>& b) { put16(b, 4, 0); }},
    {"larger than its bytes",
     [](std::vector<unsigned char>& b) {
         // 65535 x 65535 pixels is 4294836225, beyond a signed 32-bit int, so a size check worked
         // out in int could overflow here.
         put16(b, 2, 0xFFFF);
         put16(b, 4, 0xFFFF);
     }},
    {"hot spot right of the image", [](std::vector<unsigned char>& b) { put16(b, 8, 3); }},
    {"hot spot above the image", [](std::vector<unsigned char>& b) { put16(b, 10, 2); }},
    {"a byte too many", [](std::vector<unsigned char>& b) { b.push_back(0); }},
};

TEST(Pointer, CorruptDataIsRefusedAndLeavesTheOutputAlone) {
    for (const Corruption& c : kCorruptions) {
        std::vector<unsigned char> bytes = three_by_two();
        c.apply(bytes);
        Icon out;
        // 77 differs from the sample's width of 3, so a width written before the refusal would
        // show.
        out.cx = 77;
        EXPECT_FALSE(DecodePointer(bytes.data(), bytes.size(), out)) << c.what;
        EXPECT_EQ(out.cx, 77) << c.what;
    }
    const std::vector<unsigned char> whole = three_by_two();
    Icon out;
    EXPECT_FALSE(DecodePointer(nullptr, whole.size(), out));
    // Tries lengths 0 to 83; 84 is the whole pointer and is valid. Each prefix gets its own
    // vector, so the bytes cut off are not still sitting behind it.
    for (size_t size = 0; size < whole.size(); ++size) {
        const std::vector<unsigned char> cut(whole.begin(), whole.begin() + static_cast<long>(size));
        EXPECT_FALSE(DecodePointer(cut.data(), cut.size(), out)) << "size " << size;
    }
}

// The compiler's icon source, compiled and decoded, gives back its pixels.
TEST(Pointer, CompiledIconSourceDecodesToItsPixels) {
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("rc_pointer_test_" + std::to_string(::getpid()) + ".icon");
    {
        // The inner scope closes the stream, which flushes the text before the compiler opens the
        // file.
        std::ofstream source(path);
        source << "colour r FF0000\ncolour g 00FF00  # green\ncolour b 0000FF\npixels\n";
        for (int y = 0; y < 32; ++y) {
            std::string row(32, '.');
            // Order matters: the green edge is written after the red one, so pixel (0, 0) ends up
            // green, as the check on at(0, 0) expects.
            if (y == 0) row.assign(32, 'r');  // top edge red
            row[0] = 'g';                     // left edge green
            if (y == 31) row[31] = 'b';       // bottom-right corner blue
            source << row << "\n";
        }
    }
    rc::IconImage image;
    try {
        image = rc::ReadIconSource(path.string());
    } catch (const rc::CompileError& error) {
        std::filesystem::remove(path);
        FAIL() << error.what();
    }
    std::filesystem::remove(path);

    const std::vector<unsigned char> bytes = rc::EncodePointer(image);
    Icon icon;
    ASSERT_TRUE(DecodePointer(bytes.data(), bytes.size(), icon));
    ASSERT_EQ(icon.cx, 32);
    ASSERT_EQ(icon.cy, 32);
    auto at = [&](int x, int y) { return icon.argb[static_cast<size_t>(y) * 32 + static_cast<size_t>(x)]; };
    EXPECT_EQ(at(0, 0), 0xFF00FF00u);
    EXPECT_EQ(at(1, 0), 0xFFFF0000u);
    EXPECT_EQ(at(31, 0), 0xFFFF0000u);
    EXPECT_EQ(at(0, 31), 0xFF00FF00u);
    EXPECT_EQ(at(31, 31), 0xFF0000FFu);
    EXPECT_EQ(at(1, 1), 0u);
    EXPECT_EQ(at(30, 31), 0u);
}

}  // namespace
