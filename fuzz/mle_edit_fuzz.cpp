// The multi-line edit control's insert, delete and overflow path, driven
// headless with the messages a program sends it and held after every step
// against a plain string model of its text and selection.  The owner
// answers MLN_OVERFLOW with the console's own TrimOutput (whole lines off
// the front), or refuses, or frees nothing, as the input chooses.
//
// Input: a sequence of operations, each an opcode byte and its operands.
#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "window/console.h"

// The console's pipe handles, which the linked output code refers to; unused here.
HFILE hfOutRead = 0;
HFILE hfOutWrite = 0;
HFILE hfInRead = 0;
HFILE hfInWrite = 0;

namespace {

constexpr std::size_t kNoLimit = 0x7FFFFFFF;  // what a negative limit means

enum class OwnerAnswer : uint8_t { Trim, Refuse, FreeNothing };
OwnerAnswer answer = OwnerAnswer::Trim;  // how the owner meets the next overflow

MRESULT OwnerProc(HWND hwnd, ULONG msg, MPARAM mp1, MPARAM mp2) {
    if (msg == WM_CONTROL && SHORT1FROMMP(mp1) == ID_OUTPUT && SHORT2FROMMP(mp1) == MLN_OVERFLOW) {
        switch (answer) {
        case OwnerAnswer::Trim: return TrimOutput(hwnd, static_cast<PMLEOVERFLOW>(PVOIDFROMMP(mp2)));
        case OwnerAnswer::Refuse: return MRFROMLONG(FALSE);
        case OwnerAnswer::FreeNothing: return MRFROMLONG(TRUE);
        }
    }
    if (msg == WM_ERASEBACKGROUND) return MRFROMLONG(TRUE);
    return WinDefWindowProc(hwnd, msg, mp1, mp2);
}

// What the control should hold, from the behaviour its messages promise.
struct Model {
    std::string text;
    std::size_t limit = kNoLimit;
    std::size_t anchor = 0, cursor = 0;

    std::size_t Clamp(std::size_t pos) const { return std::min(pos, text.size()); }
    std::size_t SelMin() const { return std::min(anchor, cursor); }
    std::size_t SelMax() const { return std::max(anchor, cursor); }
    std::size_t Lines() const { return std::size_t(std::count(text.begin(), text.end(), '\n')) + 1; }
    std::size_t LineOf(std::size_t pos) const {
        return std::size_t(std::count(text.begin(), text.begin() + std::ptrdiff_t(Clamp(pos)), '\n'));
    }
    std::size_t LineStart(std::size_t line) const {
        std::size_t at = 0;
        for (std::size_t l = 0; l < line; ++l) at = text.find('\n', at) + 1;
        return at;
    }

    void Select(std::size_t a, std::size_t c) {
        anchor = Clamp(a);
        cursor = Clamp(c);
    }
    // Bytes past the limit once the selection is replaced by len bytes;
    // only growth counts.
    std::size_t Overflow(std::size_t len) const {
        std::size_t after = text.size() - (SelMax() - SelMin()) + len;
        return after <= limit || after <= text.size() ? 0 : after - limit;
    }
    std::size_t Delete(std::size_t start, std::size_t count) {
        start = Clamp(start);
        count = std::min(count, text.size() - start);
        text.erase(start, count);
        auto move = [&](std::size_t pos) { return pos <= start ? pos : pos < start + count ? start : pos - count; };
        anchor = move(anchor);
        cursor = move(cursor);
        return count;
    }
    // The console's trim: every line up to and including the one holding
    // position n; when that is the last line, just the first n bytes.
    void Trim(std::size_t n) {
        std::size_t lineFeed = n < text.size() ? text.find('\n', n) : std::string::npos;
        Delete(0, lineFeed == std::string::npos ? n : lineFeed + 1);
    }
    std::size_t Insert(std::string_view t) {
        for (std::size_t over = Overflow(t.size()); over != 0;) {
            if (answer == OwnerAnswer::Refuse) return 0;
            if (answer == OwnerAnswer::Trim) Trim(over);
            std::size_t now = Overflow(t.size());
            if (now >= over) return 0;
            over = now;
        }
        std::size_t at = SelMin();
        text.replace(at, SelMax() - at, t);
        anchor = cursor = at + t.size();
        return t.size();
    }
};

HWND frame = 0, owner = 0, mle = 0;

ULONG Send(ULONG msg, MPARAM mp1 = MPVOID, MPARAM mp2 = MPVOID) { return LONGFROMMR(WinSendMsg(mle, msg, mp1, mp2)); }

void Pump() {
    QMSG qmsg;
    while (WinPeekMsg(0, &qmsg, 0, 0, 0, PM_REMOVE)) WinDispatchMsg(0, &qmsg);
}

void SetUpOnce() {
    if (mle) return;
    setenv("PM_HOST", "headless", 1);
    FUZZ_CHECK(WinInitialize(0) != 0);
    FUZZ_CHECK(WinCreateMsgQueue(0, 0) != 0);
    FUZZ_CHECK(WinRegisterClass(0, "FuzzOwner", OwnerProc, 0, 0));
    ULONG fcf = FCF_TITLEBAR;
    frame = WinCreateWindow(HWND_DESKTOP, WC_FRAME, "fuzz", 0, 10, 10, 400, 200, 0, HWND_TOP, 1, &fcf, nullptr);
    owner = WinCreateWindow(frame, "FuzzOwner", "", WS_VISIBLE, 0, 0, 400, 200, frame, HWND_TOP, FID_CLIENT, nullptr,
                            nullptr);
    mle = WinCreateWindow(owner, WC_MLE, "", WS_VISIBLE | MLS_READONLY | MLS_HSCROLL | MLS_VSCROLL | MLS_LIMITVSCROLL,
                          0, 0, 400, 200, owner, HWND_TOP, ID_OUTPUT, nullptr, nullptr);
    FUZZ_CHECK(frame && owner && mle);
    WinShowWindow(frame, TRUE);
    Pump();
}

std::string Exported() {
    std::string out(Send(MLM_QUERYTEXTLENGTH), '\0');
    ULONG cb = ULONG(out.size());
    Send(MLM_EXPORTTEXT, MPFROMP(out.data()), MPFROMP(&cb));
    out.resize(cb);
    return out;
}

// A position as a program passes one: mostly small, sometimes negative
// (the cursor, or the end), sometimes far past the end.
LONG Position(fuzz::InputReader& in) {
    uint16_t v = in.u16();
    if (v >= 0xFFF0) return -LONG(v - 0xFFEF);
    if (v >= 0xFF00) return LONG(0x7FFFFFF0 + (v & 0xF));
    return LONG(v);
}

void CheckMatches(const Model& m, std::size_t lengthBefore) {
    const std::size_t length = Send(MLM_QUERYTEXTLENGTH);
    FUZZ_CHECK(length == m.text.size());
    if (length > lengthBefore) FUZZ_CHECK(length <= m.limit);
    FUZZ_CHECK(Exported() == m.text);
    FUZZ_CHECK(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_ANCHORSEL)) == m.anchor);
    FUZZ_CHECK(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_CURSORSEL)) == m.cursor);
    FUZZ_CHECK(Send(MLM_QUERYSEL, MPFROMLONG(MLFQS_MINSEL)) == m.SelMin());
    FUZZ_CHECK(Send(MLM_QUERYTEXTLIMIT) == m.limit);
    const ULONG lines = Send(MLM_QUERYLINECOUNT);
    FUZZ_CHECK(lines == m.Lines());
    FUZZ_CHECK(Send(MLM_LINEFROMCHAR, MPFROMLONG(ULONG(length))) == lines - 1);
    FUZZ_CHECK(Send(MLM_CHARFROMLINE, MPFROMLONG(lines)) == length);
    FUZZ_CHECK(Send(MLM_CHARFROMLINE, MPFROMLONG(lines + 1)) == ULONG(-1));
    const ULONG first = Send(MLM_QUERYFIRSTCHAR);
    FUZZ_CHECK(first <= length && (first == 0 || m.text[first - 1] == '\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    SetUpOnce();
    answer = OwnerAnswer::Trim;
    Send(MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(-1)));
    Send(MLM_DELETE, MPFROMLONG(0), MPFROMLONG(ULONG(-1)));
    Send(MLM_SETSEL, MPFROMLONG(0), MPFROMLONG(0));
    WinSetWindowPos(mle, HWND_TOP, 0, 0, 400, 200, SWP_SIZE | SWP_MOVE);
    Model m;
    CheckMatches(m, 0);

    fuzz::InputReader in(data, size);
    while (!in.empty()) {
        const std::size_t lengthBefore = m.text.size();
        switch (in.u8() % 10) {
        case 0: {  // insert up to 255 bytes; a zero byte ends the text, as MLM_INSERT reads it
            std::string t(in.bytes(in.u8()));
            t = t.substr(0, t.find('\0'));
            FUZZ_CHECK(Send(MLM_INSERT, MPFROMP(t.c_str())) == m.Insert(t));
            break;
        }
        case 1: {  // insert a short pattern many times: large inserts reach the limit
            std::string pattern(in.bytes(in.u8() % 16 + 1));
            pattern = pattern.substr(0, pattern.find('\0'));
            std::size_t times = in.u16() % 4096;
            std::string t;
            for (std::size_t i = 0; i < times; ++i) t += pattern;
            FUZZ_CHECK(Send(MLM_INSERT, MPFROMP(t.c_str())) == m.Insert(t));
            break;
        }
        case 2: {
            LONG start = Position(in), count = Position(in);
            FUZZ_CHECK(Send(MLM_DELETE, MPFROMLONG(ULONG(start)), MPFROMLONG(ULONG(count))) ==
                       m.Delete(ULONG(start), ULONG(count)));
            break;
        }
        case 3: {
            LONG a = Position(in), c = Position(in);
            Send(MLM_SETSEL, MPFROMLONG(ULONG(a)), MPFROMLONG(ULONG(c)));
            m.Select(ULONG(a), ULONG(c));
            break;
        }
        case 4: {  // a limit, possibly below the length, or none
            uint16_t v = in.u16();
            LONG limit = v >= 0xFF00 ? -1 : LONG(v);
            Send(MLM_SETTEXTLIMIT, MPFROMLONG(ULONG(limit)));
            m.limit = limit < 0 ? kNoLimit : std::size_t(limit);
            break;
        }
        case 5: answer = OwnerAnswer(in.u8() % 3); break;
        case 6: {  // line and position queries
            LONG pos = Position(in);
            ULONG line = Send(MLM_LINEFROMCHAR, MPFROMLONG(ULONG(pos)));
            FUZZ_CHECK(line == m.LineOf(pos < 0 ? m.cursor : std::size_t(pos)));
            std::size_t l = in.u16();
            ULONG start = Send(MLM_CHARFROMLINE, MPFROMLONG(ULONG(l)));
            if (l < m.Lines()) FUZZ_CHECK(start == m.LineStart(l));
            break;
        }
        case 7:  // the view: scroll, resize (to nothing, too), paint
            Send(MLM_SETFIRSTCHAR, MPFROMLONG(ULONG(Position(in))));
            WinSetWindowPos(mle, HWND_TOP, 0, 0, in.u8() * 3, in.u8() * 2, SWP_SIZE | SWP_MOVE);
            Pump();
            break;
        case 8: Send(MLM_SETREADONLY, MPFROMLONG(in.u8() & 1)); break;
        case 9:
            Send(MLM_SELECTALL);
            m.Select(0, m.text.size());
            break;
        }
        CheckMatches(m, lengthBefore);
    }
    Pump();
    return 0;
}
