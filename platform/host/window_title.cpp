/*
 * Rebuilds a title character by character for display, falling back on the process's short name,
 * which is copied once.
 */
#include "platform/host/window_title.h"

#include <cerrno>
#include <cstring>
#include <string_view>

#include "platform/text/utf8.h"

namespace host {

const char* ProgramName() {
    static char name[256];
    if (!name[0]) {
        const char* from = program_invocation_short_name;
        // The zeroed buffer's last byte is never written, so a long name is cut at 255 bytes but
        // stays terminated.
        std::strncpy(name, from && *from ? from : "pm", sizeof name - 1);
    }
    return name;
}

std::string TitleShown(const std::string& title) {
    if (title.empty()) return ProgramName();
    std::string shown;
    shown.reserve(title.size());
    for (std::string_view rest = title; !rest.empty();) {
        const text::Char c = text::DecodeChar(rest);
        rest.remove_prefix(c.bytes);
        // Tests code points, not bytes: U+0085 (C2 85) becomes one blank, while U+00C5 (C3 85)
        // stays whole.
        const bool control = c.codepoint < 0x20 || (c.codepoint >= 0x7F && c.codepoint < 0xA0);
        text::EncodeChar(shown, control ? ' ' : c.codepoint);
    }
    return shown;
}

}  // namespace host
