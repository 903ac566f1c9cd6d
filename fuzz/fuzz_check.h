// What the fuzz targets share: a check that stops the run on the spot, so
// libFuzzer and the replay both see a broken invariant as a crash, and a
// reader that decodes an input into the operations a target performs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#define FUZZ_CHECK(condition)                                                                       \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)

namespace fuzz {

// Takes values off the front of the input; past its end every value is 0
// and every string empty, so any input decodes to some whole run.
class InputReader {
public:
    InputReader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool empty() const { return at_ >= size_; }
    uint8_t u8() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() {
        uint16_t low = u8();
        return uint16_t(low | uint16_t(u8()) << 8);
    }
    // Up to n bytes, fewer when the input runs out.
    std::string_view bytes(std::size_t n) {
        std::size_t take = n < size_ - at_ ? n : size_ - at_;
        if (at_ >= size_) take = 0;
        std::string_view view(reinterpret_cast<const char*>(data_ + at_), take);
        at_ += take;
        return view;
    }

private:
    const uint8_t* data_;  // the input
    std::size_t size_;     // its length
    std::size_t at_ = 0;   // bytes taken so far
};

}  // namespace fuzz
