// What the control tells assistive technology: its text and caret as they
// change, a screenful's height, and where a character is drawn.
#include "platform/access/access.h"
#include "platform/pm/controls/mle/mle_state.h"
#include "platform/text/utf8.h"

namespace pm::mle {

void ReportEdit(const MleState& s, const Edit& edit) {
    if (!a11y::On()) return;
    a11y::TextChanged(s.hwnd, edit.position, edit.removed, s.text.Text().substr(edit.position, edit.inserted));
    ReportCaret(s);
}

void ReportCaret(const MleState& s) { a11y::CaretIs(s.hwnd, s.text.Anchor(), s.text.Cursor()); }

void ReportWhole(const MleState& s) {
    if (!a11y::On()) return;
    a11y::TextIs(s.hwnd, s.text.Text());
    a11y::PageLinesAre(s.hwnd, PageLines(s));
    ReportCaret(s);
}

MRESULT CharBox(const MleState& s, long offset, RECTL* box) {
    if (!box || offset < 0) return MRFROMLONG(FALSE);
    const std::size_t pos = s.text.Clamp(std::size_t(offset));
    const std::size_t line = s.text.LineFromChar(pos);
    const std::size_t next = pos < s.text.LineContentEnd(line) ? pos + text::DecodeAt(s.text.Text(), pos).bytes : pos;
    const LONG left = TextArea(s).xLeft + kMargin - s.xOffset;
    const RowPlace place = PlaceOfPosition(s, pos);
    const LONG top = RowTop(s, RowOfLine(s, place.line) + place.row);
    const int x0 = XInRow(s, place, pos);
    const int x1 = next > pos ? XInRow(s, place, next) : x0 + s.averageWidth;  // a row's last character ends its row
    *box = RECTL{left + x0, top - s.lineHeight, left + x1, top};
    return MRFROMLONG(TRUE);
}

MRESULT OffsetAtPoint(const MleState& s, const POINTL* p) {
    if (!p) return MRFROMLONG(-1);
    return MRFROMLONG(LONG(PositionAtPoint(s, p->x, p->y)));
}

}  // namespace pm::mle
