// The multi-line edit control in terminal mode, driven headless: the same
// bytes go to one control in a single insert and to another in chunks the
// input chooses, as reads of a pipe would cut them.  Both must end with the
// same text and the same attributes on every character, and neither may
// hold a byte the interpretation acts on (CR, BS, BEL, ESC).  Both are
// painted, so drawing runs of every kind is driven too.
//
// Input: one byte that seeds the chunk lengths, then the output.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/api/platform.h"
#include "platform/pm/controls/mle/mle_state.h"

namespace {

constexpr ULONG kWhole = 1, kChunked = 2;
constexpr ULONG kStyle = WS_VISIBLE | MLS_BORDER | MLS_VSCROLL | MLS_HSCROLL | MLS_READONLY;

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

struct Windows {
    HWND frame = 0, whole = 0, chunked = 0;
};

Windows& Setup() {
    static Windows windows = [] {
        Windows w;
        WinInitialize(0);
        WinCreateMsgQueue(0, 0);
        WinRegisterClass(0, "OutputFuzzOwner", OwnerProc, 0, 0);
        ULONG fcf = FCF_TITLEBAR;
        w.frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "fuzz", 0, 0, 0, 400, 300, 0, HWND_TOP, 1, &fcf, nullptr);
        HWND owner = WinCreateWindow(w.frame, "OutputFuzzOwner", "", WS_VISIBLE, 0, 0, 400, 300, w.frame, HWND_TOP,
                                     FID_CLIENT, nullptr, nullptr);
        w.whole = WinCreateWindow(owner, WC_MLE, "", kStyle, 0, 0, 400, 150, owner, HWND_TOP, kWhole, nullptr, nullptr);
        w.chunked =
            WinCreateWindow(owner, WC_MLE, "", kStyle, 0, 150, 400, 150, owner, HWND_TOP, kChunked, nullptr, nullptr);
        WinShowWindow(w.frame, TRUE);
        return w;
    }();
    return windows;
}

void Append(HWND mle, const std::string& text) {
    WinSendMsg(mle, MLM_SETSEL, MPFROMLONG(ULONG(-1)), MPFROMLONG(ULONG(-1)));
    WinSendMsg(mle, MLM_INSERT, MPFROMP(text.c_str()), MPVOID);
}

void Restart(HWND mle) {
    WinSendMsg(mle, MLM_SETTERMINALMODE, MPFROMLONG(FALSE), MPVOID);
    WinSetWindowText(mle, "");
    WinSendMsg(mle, MLM_SETTERMINALMODE, MPFROMLONG(TRUE), MPVOID);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    Windows& w = Setup();
    fuzz::InputReader input(data, size);
    unsigned seed = input.u8();
    std::string output;
    for (char c : input.bytes(size))  // a zero byte would end an insert: the reader never passes one
        if (c != 0) output += c;

    Restart(w.whole);
    Restart(w.chunked);
    Append(w.whole, output);
    for (std::size_t at = 0; at < output.size();) {
        seed = seed * 1103515245u + 12345u;
        std::size_t length = 1 + (seed >> 16) % 23;
        Append(w.chunked, output.substr(at, length));
        at += length;
    }
    WinUpdateWindow(w.frame);

    const pm::mle::TextModel& whole = pm::mle::StateOf(w.whole)->text;
    const pm::mle::TextModel& chunked = pm::mle::StateOf(w.chunked)->text;
    FUZZ_CHECK(whole.Text() == chunked.Text());
    FUZZ_CHECK(whole.Text().find_first_of("\r\b\a\x1b") == std::string_view::npos);
    for (std::size_t pos = 0; pos < whole.Length(); ++pos) {
        FUZZ_CHECK(whole.AttrAt(pos) == chunked.AttrAt(pos));
        FUZZ_CHECK(whole.AttrEnd(pos) > pos && whole.AttrEnd(pos) <= whole.Length());
    }
    return 0;
}
