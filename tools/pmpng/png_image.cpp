// The PNG writer of png_image.h.  Numbers in PNG and zlib headers are
// big-endian, unlike the resource formats; the stored-block lengths inside
// the deflate stream are little-endian.
#include "tools/pmpng/png_image.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace rc {

namespace {

constexpr unsigned char kSignature[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
constexpr unsigned char kBitDepth = 8;
constexpr unsigned char kColourTypeRgba = 6;
constexpr unsigned char kFilterNone = 0;
constexpr size_t kStoredBlockMax = 0xFFFF;  // a stored block's length is 16 bits

// CRC-32 of ISO 3309 (reflected polynomial 0xEDB88320), as PNG chunks use.
const std::array<uint32_t, 256>& CrcTable() {
    static const std::array<uint32_t, 256> table = [] {
        std::array<uint32_t, 256> entries{};
        for (uint32_t n = 0; n < 256; ++n) {
            uint32_t c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
        return entries;
    }();
    return table;
}

uint32_t Crc32(const unsigned char* data, size_t size) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < size; ++i) c = CrcTable()[(c ^ data[i]) & 0xFF] ^ (c >> 8);
    return c ^ 0xFFFFFFFFu;
}

// Adler-32, the zlib stream's check of the uncompressed bytes.
uint32_t Adler32(const std::vector<unsigned char>& data) {
    constexpr uint32_t kModulus = 65521;
    uint32_t a = 1, b = 0;
    for (unsigned char byte : data) {
        a = (a + byte) % kModulus;
        b = (b + a) % kModulus;
    }
    return b << 16 | a;
}

void AppendU32BigEndian(std::vector<unsigned char>& out, uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(value >> shift & 0xFF));
}

void AppendU16LittleEndian(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

// length, type, data, and the CRC of type and data.
void AppendChunk(std::vector<unsigned char>& out, std::string_view type, const std::vector<unsigned char>& data) {
    AppendU32BigEndian(out, static_cast<uint32_t>(data.size()));
    const size_t typeStart = out.size();
    out.insert(out.end(), type.begin(), type.end());
    out.insert(out.end(), data.begin(), data.end());
    AppendU32BigEndian(out, Crc32(out.data() + typeStart, out.size() - typeStart));
}

// The rows as PNG filters them: a filter byte, then R, G, B, A per pixel.
std::vector<unsigned char> Scanlines(const Icon& icon) {
    std::vector<unsigned char> rows;
    rows.reserve(static_cast<size_t>(icon.cy) * (1 + 4 * static_cast<size_t>(icon.cx)));
    for (int y = 0; y < icon.cy; ++y) {
        rows.push_back(kFilterNone);
        for (int x = 0; x < icon.cx; ++x) {
            const uint32_t argb =
                icon.argb[static_cast<size_t>(y) * static_cast<size_t>(icon.cx) + static_cast<size_t>(x)];
            rows.push_back(static_cast<unsigned char>(argb >> 16 & 0xFF));
            rows.push_back(static_cast<unsigned char>(argb >> 8 & 0xFF));
            rows.push_back(static_cast<unsigned char>(argb & 0xFF));
            rows.push_back(static_cast<unsigned char>(argb >> 24));
        }
    }
    return rows;
}

// A zlib stream (RFC 1950) whose deflate data (RFC 1951) is stored blocks.
std::vector<unsigned char> ZlibStored(const std::vector<unsigned char>& data) {
    std::vector<unsigned char> out;
    out.reserve(data.size() + data.size() / kStoredBlockMax * 5 + 11);
    // CMF 0x78: deflate with a 32 KB window; FLG 0x01 makes CMF*256+FLG a
    // multiple of 31, with no preset dictionary and the fastest level.
    out.push_back(0x78);
    out.push_back(0x01);
    size_t offset = 0;
    do {
        const size_t length = std::min(kStoredBlockMax, data.size() - offset);
        const bool last = offset + length == data.size();
        out.push_back(last ? 0x01 : 0x00);  // BFINAL, then BTYPE 00 (stored); the rest of the byte is padding
        AppendU16LittleEndian(out, static_cast<uint16_t>(length));
        AppendU16LittleEndian(out, static_cast<uint16_t>(~length & 0xFFFF));
        out.insert(out.end(), data.begin() + static_cast<std::ptrdiff_t>(offset),
                   data.begin() + static_cast<std::ptrdiff_t>(offset + length));
        offset += length;
    } while (offset < data.size());
    AppendU32BigEndian(out, Adler32(data));
    return out;
}

}  // namespace

std::vector<unsigned char> EncodePng(const Icon& icon) {
    if (icon.cx <= 0 || icon.cy <= 0 || icon.argb.size() != static_cast<size_t>(icon.cx) * static_cast<size_t>(icon.cy))
        return {};
    std::vector<unsigned char> header;
    AppendU32BigEndian(header, static_cast<uint32_t>(icon.cx));
    AppendU32BigEndian(header, static_cast<uint32_t>(icon.cy));
    header.push_back(kBitDepth);
    header.push_back(kColourTypeRgba);
    header.push_back(0);  // compression method: deflate
    header.push_back(0);  // filter method: the five adaptive filters
    header.push_back(0);  // not interlaced

    std::vector<unsigned char> png(std::begin(kSignature), std::end(kSignature));
    AppendChunk(png, "IHDR", header);
    AppendChunk(png, "IDAT", ZlibStored(Scanlines(icon)));
    AppendChunk(png, "IEND", {});
    return png;
}

}  // namespace rc
