// How a stretch of text is drawn: its colours and its style.  The control's
// own colours (its presentation parameters) stay symbolic, so that a text
// drawn in them follows when they change.
#pragma once

#include <cstddef>
#include <cstdint>

namespace pm::mle {

constexpr std::uint32_t kDefaultColour = 0xFF000000u;  // the control's own foreground or background

constexpr std::uint8_t kAttrBold = 0x01;
constexpr std::uint8_t kAttrItalic = 0x02;
constexpr std::uint8_t kAttrUnderline = 0x04;
constexpr std::uint8_t kAttrInverse = 0x08;  // foreground and background swapped

struct TextAttr {
    std::uint32_t foreground = kDefaultColour;  // 0x00RRGGBB or kDefaultColour
    std::uint32_t background = kDefaultColour;  // 0x00RRGGBB or kDefaultColour
    std::uint8_t flags = 0;                     // kAttr* bits
    bool operator==(const TextAttr&) const = default;
};

// Text drawn with `attr` from position `from` up to the next run's start.
struct AttrRun {
    std::size_t from = 0;
    TextAttr attr;
};

}  // namespace pm::mle
