/*
 * Builds a PNG of a surface in memory and writes it out in one go. The pixels become rows of RGB
 * bytes, these are wrapped in a zlib stream that stores them uncompressed, and the stream goes
 * into a chunk between the header and the end mark. No compression library is needed, at the price
 * of larger files. The order is fixed: the zlib checksum covers the bare rows, while each chunk's
 * CRC covers the finished contents.
 */
#include "tests/menu/png_writer.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <vector>

namespace menu_test {

namespace {

// Works bit by bit without a table: 0u - (crc & 1u) is all ones when the lowest bit is set and 0
// otherwise, so the polynomial is applied or not without a branch. The final inversion is left to
// the caller.
std::uint32_t Crc(const std::uint8_t* data, std::size_t n, std::uint32_t crc = 0xFFFFFFFFu) {
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return crc;
}

// Highest byte first, as PNG wants it: 480 goes out as 00 00 01 E0.
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(std::uint8_t(v >> shift));
}

// The length counts the data alone, but the CRC covers the four letters of the type as well.
void Chunk(std::vector<std::uint8_t>& out, const char* type, const std::vector<std::uint8_t>& data) {
    Put32(out, std::uint32_t(data.size()));
    std::vector<std::uint8_t> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc(body.data(), body.size()) ^ 0xFFFFFFFFu);
}

}  // namespace

bool WritePng(const std::string& path, const gpi::Surface& surface) {
    if (surface.width <= 0 || surface.height <= 0) return false;
    // Scan lines, top row first, each behind a filter byte 0.
    std::vector<std::uint8_t> raw;
    // Row 0 of the surface is the bottom one, so the rows are taken from the last to the first.
    // The alpha byte is dropped.
    for (int y = surface.height - 1; y >= 0; --y) {
        raw.push_back(0);
        for (int x = 0; x < surface.width; ++x) {
            std::uint32_t p = surface.pixels[std::size_t(y) * std::size_t(surface.width) + std::size_t(x)];
            raw.push_back(std::uint8_t(p >> 16));
            raw.push_back(std::uint8_t(p >> 8));
            raw.push_back(std::uint8_t(p));
        }
    }
    // zlib stream of stored blocks.
    std::vector<std::uint8_t> z{0x78, 0x01};
    for (std::size_t at = 0; at < raw.size() || at == 0;) {
        // A stored block has a 16-bit length, hence at most 65535 bytes. A 480 by 420 picture has
        // 420 * (1 + 3 * 480) = 605220 bytes: nine full blocks and a last one of 15405.
        std::size_t n = std::min<std::size_t>(65535, raw.size() - at);
        bool last = at + n == raw.size();
        z.push_back(last ? 1 : 0);
        z.push_back(std::uint8_t(n));
        z.push_back(std::uint8_t(n >> 8));
        // The length is repeated with its bits inverted, low byte first, as a stored block
        // requires.
        z.push_back(std::uint8_t(~n));
        z.push_back(std::uint8_t(~n >> 8));
        z.insert(z.end(), raw.begin() + std::ptrdiff_t(at), raw.begin() + std::ptrdiff_t(at + n));
        at += n;
        if (last) break;
    }
    // The Adler-32 checksum of the rows, filter bytes included, which ends the zlib stream.
    std::uint32_t a = 1, b = 0;
    for (std::uint8_t byte : raw) {
        a = (a + byte) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);

    std::vector<std::uint8_t> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<std::uint8_t> header;
    Put32(header, std::uint32_t(surface.width));
    Put32(header, std::uint32_t(surface.height));
    header.insert(header.end(), {8, 2, 0, 0, 0});  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    std::ofstream file(path, std::ios::binary);
    file.write(reinterpret_cast<const char*>(png.data()), std::streamsize(png.size()));
    // False when the file could not be opened or the write has failed by this point.
    return bool(file);
}

}  // namespace menu_test
