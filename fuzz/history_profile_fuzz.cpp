// The input line's history as a damaged or hostile profile holds it:
// random bytes as the command's entry and as the list of command texts,
// then the console window opened on that command, a few lines sent and
// recalled with Up and Down, and the window closed, which saves the
// history.  Whatever was stored, nothing may crash or read out of bounds,
// and what is saved back must be well formed: a flag byte, then at most 500
// lines that fit the field, none empty, blank-led or twice in a row, each
// ended by a line feed; and a list of at most 64 command texts, this one
// first.
//
// Input: the entry's bytes (length in the first two bytes), the list's
// bytes (the same), then keys, one byte each, until the input ends.
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/console_harness.h"
#include "fuzz/fuzz_check.h"
#include "settings/history_store.h"
#include "window/console.h"

namespace {

const char kTitle[] = "python3 -i";
constexpr std::size_t kLineMax = 509;  // what the field holds

void Char(HWND hwnd, ULONG flags, MPARAM mp2) { WinSendMsg(hwnd, WM_CHAR, MPFROMLONG(flags | (1u << 16)), mp2); }

// One key: a letter or a blank typed, Up, Down, Backspace or Enter.
void Key(HWND input, uint8_t key) {
    const ULONG virtualKey = KC_VIRTUALKEY | KC_SCANCODE;
    switch (key % 8) {
    case 0: Char(input, virtualKey, MPFROM2SHORT(0, VK_UP)); break;
    case 1: Char(input, virtualKey, MPFROM2SHORT(0, VK_DOWN)); break;
    case 2: Char(input, virtualKey, MPFROM2SHORT(0x08, VK_BACKSPACE)); break;
    case 3:
        Char(input, virtualKey | KC_CHAR, MPFROM2SHORT(0x0D, VK_NEWLINE));
        Char(input, virtualKey | KC_KEYUP, MPFROM2SHORT(0x0D, VK_NEWLINE));
        break;
    case 4: Char(input, KC_CHAR, MPFROMLONG(' ')); break;
    default: Char(input, KC_CHAR, MPFROMLONG('a' + key % 3)); break;
    }
}

void CheckSaved() {
    ULONG cb = 0;
    PCHAR entry = QueryHistoryEntry(kTitle, &cb);
    FUZZ_CHECK(entry != nullptr && cb >= 1);
    std::string_view lines(entry + 1, cb - 1);
    std::string_view previous;
    std::size_t count = 0;
    while (!lines.empty()) {
        std::size_t end = lines.find('\n');
        FUZZ_CHECK(end != std::string_view::npos);
        std::string_view line = lines.substr(0, end);
        FUZZ_CHECK(!line.empty() && line[0] != ' ' && line[0] != '\t' && line.size() <= kLineMax && line != previous);
        previous = line;
        lines.remove_prefix(end + 1);
        ++count;
    }
    FUZZ_CHECK(count <= HISTORY_LINES_MAX);
    free(entry);

    ULONG cbList = 0;
    FUZZ_CHECK(PrfQueryProfileSize(HINI_USERPROFILE, HISTORY_APP, "COMMANDS", &cbList));
    std::string list(cbList, '\0');
    FUZZ_CHECK(PrfQueryProfileData(HINI_USERPROFILE, HISTORY_APP, "COMMANDS", list.data(), &cbList));
    FUZZ_CHECK(!list.empty() && list.back() == '\0' && std::strcmp(list.c_str(), kTitle) == 0);
    std::size_t commands = 0;
    for (char c : list) commands += c == '\0';
    FUZZ_CHECK(commands <= HISTORY_COMMANDS_MAX);
}

// What the command was sent: read away, so the pipe never fills.
void DrainInput() {
    int pending = 0;
    char buffer[4096];
    while (ioctl(int(hfInRead), FIONREAD, &pending) == 0 && pending > 0)
        if (read(int(hfInRead), buffer, sizeof buffer) <= 0) break;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::SetUpConsoleOnce();
    fuzz::InputReader in(data, size);
    PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, nullptr, nullptr, 0);
    std::string entry(in.bytes(in.u16()));
    if (!entry.empty()) WriteHistoryEntry(kTitle, entry.data(), ULONG(entry.size()));
    std::string list(in.bytes(in.u16()));
    PrfWriteProfileData(HINI_USERPROFILE, HISTORY_APP, "COMMANDS", list.data(), ULONG(list.size()));

    const int threadsBefore = fuzz::ThreadCount();
    HWND frame = WinLoadDlg(HWND_DESKTOP, HWND_DESKTOP, ConsoleDlgProc, 0, ID_CONSOLE, const_cast<char*>(kTitle));
    FUZZ_CHECK(frame != 0);
    fuzz::Pump();  // the history loaded, the input line subclassed
    HWND input = WinWindowFromID(WinWindowFromID(frame, FID_CLIENT), ID_INPUT);
    for (int keys = 0; !in.empty() && keys < 4096; ++keys) {
        Key(input, in.u8());
        DrainInput();
    }
    WinSendMsg(frame, WM_CLOSE, MPVOID, MPVOID);
    fuzz::Pump();
    CheckSaved();
    WinDestroyWindow(frame);
    fuzz::Pump();
    DrainInput();
    fuzz::EndOutputReader(threadsBefore);
    return 0;
}
