// Little-endian numbers in byte buffers: bounds-checked reads for the
// resource readers, appends for the compiler.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace rc {

// Reads numbers at offsets into a buffer it does not own.  Every read checks
// the offset against the size and fails instead of reading past it.
class LittleEndianReader {
public:
    LittleEndianReader(const unsigned char* data, size_t size) : data(data), size(size) {}

    size_t Size() const { return size; }
    const unsigned char* Data() const { return data; }

    // True when count bytes starting at offset lie inside the buffer.
    bool Holds(size_t offset, size_t count) const { return offset <= size && count <= size - offset; }

    bool U16(size_t offset, uint16_t& value) const {
        if (!Holds(offset, 2)) return false;
        value = static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
        return true;
    }

    bool U32(size_t offset, uint32_t& value) const {
        uint16_t low = 0, high = 0;
        if (!U16(offset, low) || !U16(offset + 2, high)) return false;
        value = static_cast<uint32_t>(low) | static_cast<uint32_t>(high) << 16;
        return true;
    }

    bool S16(size_t offset, int16_t& value) const {
        uint16_t raw = 0;
        if (!U16(offset, raw)) return false;
        value = static_cast<int16_t>(raw);
        return true;
    }

private:
    const unsigned char* data;  // first byte of the buffer
    size_t size;                // bytes readable at data
};

inline void AppendU16(std::vector<unsigned char>& out, uint16_t value) {
    out.push_back(static_cast<unsigned char>(value & 0xFF));
    out.push_back(static_cast<unsigned char>(value >> 8));
}

inline void AppendU32(std::vector<unsigned char>& out, uint32_t value) {
    AppendU16(out, static_cast<uint16_t>(value & 0xFFFF));
    AppendU16(out, static_cast<uint16_t>(value >> 16));
}

// Overwrites the two bytes at offset, which must exist.
inline void StoreU16(std::vector<unsigned char>& out, size_t offset, uint16_t value) {
    out[offset] = static_cast<unsigned char>(value & 0xFF);
    out[offset + 1] = static_cast<unsigned char>(value >> 8);
}

}  // namespace rc
