// The reports of the window thread, kept until the bridge thread takes them.
// The window thread only copies what it reports under a short lock; the
// bridge thread turns it into characters, edits and events when it takes
// it, so the cost of a report is a copy, and an output flood between two
// frames is one edit.
#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/access/reports.h"
#include "platform/access/text_diff.h"

namespace a11y {

namespace {

constexpr unsigned long kFloodWindowMs = 1000;  // a console line speaks at most a screenful in this time

struct Object {
    Id parent = 0;               // where it sits in the tree
    Role role = Role::Panel;     // what it is
    std::uint32_t states = 0;    // as reported
    std::string raw;             // its text as the control holds it
    std::size_t anchor = 0;      // selection's fixed end, bytes of raw
    std::size_t cursor = 0;      // the caret, bytes of raw
    bool textDirty = false;      // raw changed since the bridge took it
    bool caretDirty = false;     // anchor or cursor changed since
    std::size_t pageLines = 24;  // lines of a screenful
    Id pane = 0;                 // a console's line: the pane whose output it speaks
    // What the bridge has, in characters (bridge thread, under the lock).
    std::string shown;             // valid UTF-8
    long shownAnchor = 0;          // characters
    long shownCursor = 0;          // characters
    long tailStart = 0;            // a console's line: where its pane's part begins in the pane, characters
    long tailChars = 0;            // ... and how long it is
    unsigned long floodStart = 0;  // a console's line: when the lines counted below began
    std::size_t floodLines = 0;    // lines it presented since floodStart
    bool held = false;             // a console's line: output waits for the flood's end
};

struct Query {
    Id id = 0;
    bool point = false;  // an offset at a point, not a box
    long offset = -1;    // bytes; -1 the object itself
    int x = 0, y = 0;    // the point
    Box box;             // the answer
    long answer = -1;    // offset at the point, bytes
    bool ok = false;     // answered with something
    bool done = false;   // answered at all
};

struct Reports final : Source {
    std::mutex lock;                             // everything below
    std::map<Id, Object> objects;                // by id
    std::vector<Change> structure;               // tree and state changes in order, not yet taken
    bool anyText = false;                        // some object's text or caret is dirty
    std::deque<std::shared_ptr<Query>> queries;  // asked, not yet answered
    std::condition_variable answered;            // a query was answered
    std::atomic<bool> queriesWaiting{false};     // queries is not empty
    std::atomic<bool> changes{false};            // something for Flush to pass on
    Hooks hooks;                                 // lent by the window system
    Bridge* bridge = nullptr;                    // the running bridge

    int Take(std::vector<Change>* out) override;
    bool AskBox(Id id, long offset, Box* box) override;
    long AskOffsetAt(Id id, int x, int y) override;

    bool Ask(const std::shared_ptr<Query>& q);
    bool TakeText(Id id, Object& o, std::vector<Change>* out);  // true when its text changed
    int TakeConsole(Id id, Object& o, std::vector<Change>* out);
    void Emit(Id id, const std::vector<TextEdit>& edits, std::vector<Change>* out);
};

Reports reports;
std::atomic<bool> running{false};

Object* Find(Id id) {
    auto it = reports.objects.find(id);
    return it == reports.objects.end() ? nullptr : &it->second;
}

void Push(Change c) {
    reports.structure.push_back(std::move(c));
    reports.changes.store(true, std::memory_order_relaxed);
}

void Reports::Emit(Id id, const std::vector<TextEdit>& edits, std::vector<Change>* out) {
    for (const TextEdit& e : edits) {
        if (!e.removed.empty()) {
            Change c;
            c.kind = Change::Deleted;
            c.id = id;
            c.offset = e.offset;
            c.length = CharCount(e.removed);
            c.text = e.removed;
            out->push_back(std::move(c));
        }
        if (!e.inserted.empty()) {
            Change c;
            c.kind = Change::Inserted;
            c.id = id;
            c.offset = e.offset;
            c.length = CharCount(e.inserted);
            c.text = e.inserted;
            out->push_back(std::move(c));
        }
    }
}

bool Reports::TakeText(Id id, Object& o, std::vector<Change>* out) {
    const bool changed = o.textDirty;
    if (o.textDirty) {
        std::string now = ValidUtf8(o.raw);
        Emit(id, Diff(o.shown, now), out);
        o.shown = std::move(now);
        o.textDirty = false;
    }
    if (o.caretDirty) {
        long cursor = RawCharCount(std::string_view(o.raw).substr(0, o.cursor));
        long anchor = RawCharCount(std::string_view(o.raw).substr(0, o.anchor));
        o.caretDirty = false;
        if (cursor != o.shownCursor || anchor != o.shownAnchor) {
            o.shownCursor = cursor;
            o.shownAnchor = anchor;
            Change c;
            c.kind = Change::CaretMoved;
            c.id = id;
            c.offset = cursor;
            c.length = anchor;
            out->push_back(std::move(c));
        }
    }
    return changed;
}

// A console's line shows the last screenful of its pane's output with the
// line after it, as a terminal shows its prompt under the output.  More
// than a screenful of new lines within kFloodWindowMs waits for the end of
// that time, and then comes as the screenful it ends with.
int Reports::TakeConsole(Id id, Object& o, std::vector<Change>* out) {
    const Object* pane = Find(o.pane);
    std::string_view paneText = pane ? std::string_view(pane->shown) : std::string_view();
    std::string_view tail = LastLines(paneText, pane ? pane->pageLines : 0);
    std::string line = ValidUtf8(o.raw);
    std::string now;
    now.reserve(tail.size() + line.size());
    now.append(tail).append(line);
    std::vector<TextEdit> edits = Diff(o.shown, now);
    std::size_t lines = 0;
    for (const TextEdit& e : edits)
        for (char c : e.inserted) lines += c == '\n';
    const unsigned long at = hooks.clockMs ? hooks.clockMs() : 0;
    if (at - o.floodStart >= kFloodWindowMs) {
        o.floodStart = at;
        o.floodLines = 0;
    }
    const std::size_t page = pane ? pane->pageLines : 1;
    o.held = lines > 0 && o.floodLines > 0 && o.floodLines + lines > page;
    if (o.held) return int(kFloodWindowMs - (at - o.floodStart));
    o.floodLines += lines;
    Emit(id, edits, out);
    o.shown = std::move(now);
    o.tailChars = CharCount(tail);
    o.tailStart = CharCount(paneText.substr(0, paneText.size() - tail.size()));
    o.textDirty = false;
    long cursor = o.tailChars + RawCharCount(std::string_view(o.raw).substr(0, o.cursor));
    long anchor = o.tailChars + RawCharCount(std::string_view(o.raw).substr(0, o.anchor));
    o.caretDirty = false;
    if (cursor != o.shownCursor || anchor != o.shownAnchor || !edits.empty()) {
        o.shownCursor = cursor;
        o.shownAnchor = anchor;
        Change c;
        c.kind = Change::CaretMoved;
        c.id = id;
        c.offset = cursor;
        c.length = anchor;
        out->push_back(std::move(c));
    }
    return -1;
}

int Reports::Take(std::vector<Change>* out) {
    std::lock_guard g(lock);
    for (Change& c : structure) out->push_back(std::move(c));
    structure.clear();
    int again = -1;
    std::vector<Id> changedPanes;
    for (auto& [id, o] : objects)
        if (!o.pane && TakeText(id, o, out)) changedPanes.push_back(id);
    for (auto& [id, o] : objects) {
        if (!o.pane) continue;
        const bool paneChanged = std::find(changedPanes.begin(), changedPanes.end(), o.pane) != changedPanes.end();
        if (!(o.textDirty || o.caretDirty || o.held || paneChanged)) continue;
        const int wait = TakeConsole(id, o, out);
        if (wait >= 0) again = again < 0 ? wait : std::min(again, wait);
    }
    anyText = false;
    return again;
}

bool Reports::Ask(const std::shared_ptr<Query>& q) {
    std::unique_lock g(lock);
    if (!bridge || !hooks.wake) return false;
    queries.push_back(q);
    queriesWaiting.store(true, std::memory_order_release);
    g.unlock();
    hooks.wake();
    g.lock();
    answered.wait_for(g, std::chrono::milliseconds(kAskTimeoutMs), [&] { return q->done; });
    return q->done && q->ok;
}

bool Reports::AskBox(Id id, long offset, Box* box) {
    auto q = std::make_shared<Query>();
    q->id = id;
    {
        std::lock_guard g(lock);
        Object* o = Find(id);
        if (!o) return false;
        if (offset >= 0 && o->pane) {
            // The console's line: its first part is its pane's output.
            if (offset < o->tailChars) {
                Object* pane = Find(o->pane);
                if (!pane) return false;
                q->id = o->pane;
                q->offset = long(RawByteOfChar(pane->raw, o->tailStart + offset));
            } else {
                q->offset = long(RawByteOfChar(o->raw, offset - o->tailChars));
            }
        } else if (offset >= 0) {
            q->offset = long(RawByteOfChar(o->raw, offset));
        }
    }
    if (!Ask(q)) return false;
    *box = q->box;
    return true;
}

long Reports::AskOffsetAt(Id id, int x, int y) {
    auto q = std::make_shared<Query>();
    q->id = id;
    q->point = true;
    q->x = x;
    q->y = y;
    if (!Ask(q) || q->answer < 0) return -1;
    std::lock_guard g(lock);
    Object* o = Find(id);
    if (!o) return -1;
    const std::size_t bytes = std::min<std::size_t>(std::size_t(q->answer), o->raw.size());
    return (o->pane ? o->tailChars : 0) + RawCharCount(std::string_view(o->raw).substr(0, bytes));
}

}  // namespace

Source& Reported() { return reports; }

void StartWith(Bridge* bridge, const Hooks& hooks) {
    std::lock_guard g(reports.lock);
    reports.hooks = hooks;
    reports.bridge = bridge;
    reports.objects.clear();
    reports.structure.clear();
    running.store(bridge != nullptr, std::memory_order_release);
}

bool On() { return running.load(std::memory_order_relaxed); }

void Stop() {
    Bridge* bridge;
    {
        std::lock_guard g(reports.lock);
        bridge = reports.bridge;
        reports.bridge = nullptr;
        running.store(false, std::memory_order_release);
    }
    reports.answered.notify_all();
    AnswerQueries();
    if (bridge) bridge->Stop();
    std::lock_guard g(reports.lock);
    reports.objects.clear();
    reports.structure.clear();
}

void AnswerQueries() {
    if (!reports.queriesWaiting.load(std::memory_order_acquire)) return;
    std::deque<std::shared_ptr<Query>> asked;
    Hooks hooks;
    {
        std::lock_guard g(reports.lock);
        asked.swap(reports.queries);
        reports.queriesWaiting.store(false, std::memory_order_relaxed);
        hooks = reports.hooks;
    }
    for (auto& q : asked) {
        bool ok = false;
        Box box;
        long answer = -1;
        if (q->point && hooks.offsetAt) {
            answer = hooks.offsetAt(q->id, q->x, q->y);
            ok = answer >= 0;
        } else if (!q->point && hooks.geometry) {
            ok = hooks.geometry(q->id, q->offset, &box);
        }
        std::lock_guard g(reports.lock);
        q->box = box;
        q->answer = answer;
        q->ok = ok;
        q->done = true;
    }
    reports.answered.notify_all();
}

void Flush() {
    if (!On() || !reports.changes.exchange(false, std::memory_order_relaxed)) return;
    Bridge* bridge;
    {
        std::lock_guard g(reports.lock);
        bridge = reports.bridge;
    }
    if (bridge) bridge->Changed();
}

void Add(Id id, Id parent, Role role, std::string_view name, std::uint32_t states) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object& o = reports.objects[id];
    o = Object{};
    o.parent = parent;
    o.role = role;
    o.states = states;
    Change c;
    c.kind = Change::Added;
    c.id = id;
    c.parent = parent;
    c.role = role;
    c.states = states;
    c.text = ValidUtf8(name);
    Push(std::move(c));
}

void Remove(Id id) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (!reports.objects.erase(id)) return;
    for (auto& [other, o] : reports.objects)
        if (o.pane == id) o.pane = 0;
    Change c;
    c.kind = Change::Removed;
    c.id = id;
    Push(std::move(c));
}

void SetName(Id id, std::string_view name) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (!Find(id)) return;
    Change c;
    c.kind = Change::Named;
    c.id = id;
    c.text = ValidUtf8(name);
    Push(std::move(c));
}

void SetStates(Id id, std::uint32_t states) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o || o->states == states) return;
    o->states = states;
    Change c;
    c.kind = Change::StatesAre;
    c.id = id;
    c.states = states;
    Push(std::move(c));
}

void SetActiveFrame(Id id, bool active) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (!Find(id)) return;
    Change c;
    c.kind = active ? Change::Activated : Change::Deactivated;
    c.id = id;
    Push(std::move(c));
}

void Focused(Id id) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (!Find(id)) return;
    Change c;
    c.kind = Change::Focused;
    c.id = id;
    Push(std::move(c));
}

void TextChanged(Id id, std::size_t position, std::size_t removed, std::string_view inserted) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o) return;
    position = std::min(position, o->raw.size());
    o->raw.replace(position, std::min(removed, o->raw.size() - position), inserted);
    o->textDirty = true;
    reports.changes.store(true, std::memory_order_relaxed);
}

void TextIs(Id id, std::string_view text) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o || o->raw == text) return;
    o->raw = text;
    o->textDirty = true;
    reports.changes.store(true, std::memory_order_relaxed);
}

void CaretIs(Id id, std::size_t anchor, std::size_t cursor) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o || (o->anchor == anchor && o->cursor == cursor)) return;
    o->anchor = std::min(anchor, o->raw.size());
    o->cursor = std::min(cursor, o->raw.size());
    o->caretDirty = true;
    reports.changes.store(true, std::memory_order_relaxed);
}

void PageLinesAre(Id id, std::size_t lines) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (Object* o = Find(id)) o->pageLines = std::max<std::size_t>(lines, 1);
}

void ConsoleOf(Id line, Id pane) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (Object* o = Find(line); o && Find(pane)) {
        o->pane = pane;
        o->textDirty = true;
        reports.changes.store(true, std::memory_order_relaxed);
    }
}

}  // namespace a11y
