/*
 * Turns a surface into PNG bytes built wholly in memory, then writes them out in one go. WritePng
 * scales and flips the pixels into raw scanlines, wraps those in a zlib stream of stored blocks,
 * and passes header and stream to Chunk, which adds length and checksum through Put32 and Crc32.
 * The chunks must go out in the order IHDR, IDAT, IEND.
 */
#include "tests/entryfield/surface_picture.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace entryfield_test {

namespace {

// The bits are inverted on the way in and out, so an earlier result passed as crc continues that
// checksum over more data.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0) {
    crc = ~crc;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length counts the body alone while the CRC covers type and body, hence the joined copy.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& body) {
    Put32(out, std::uint32_t(body.size()));
    std::vector<std::uint8_t> typed(type, type + 4);
    typed.insert(typed.end(), body.begin(), body.end());
    out.insert(out.end(), typed.begin(), typed.end());
    Put32(out, Crc32(typed.data(), typed.size()));
}

}  // namespace

bool WritePng(const std::string& path, const gpi::Surface& surface, int scale) {
    scale = std::max(scale, 1);
    const int w = surface.width * scale, h = surface.height * scale;
    std::vector<std::uint8_t> raw;  // filter byte 0, then RGB, top row first
    for (int y = h - 1; y >= 0; --y) {
        raw.push_back(0);
        for (int x = 0; x < w; ++x) {
            const std::size_t at = std::size_t(y / scale) * std::size_t(surface.width) + std::size_t(x / scale);
            const std::uint32_t p = surface.pixels[at];
            raw.push_back(std::uint8_t(p >> 16));
            raw.push_back(std::uint8_t(p >> 8));
            raw.push_back(std::uint8_t(p));
        }
    }
    std::vector<std::uint8_t> z{0x78, 0x01};
    // A stored block holds at most 65535 bytes: 70000 bytes become blocks of 65535 and 4465, only
    // the second flagged final. An empty raw still gets one final block, then the break ends the
    // loop.
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        const std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        z.push_back(at + n == raw.size() ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + long(at), raw.begin() + long(at + n));
        at += n;
        if (n == 0) break;
    }
    // Adler-32 runs over the uncompressed bytes, not over z.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) a = (a + byte) % 65521, b = (b + a) % 65521;
    Put32(z, (b << 16) | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, std::uint32_t(w));
    Put32(header, std::uint32_t(h));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    return bool(file);
}

}  // namespace entryfield_test
