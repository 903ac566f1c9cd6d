// The reports of the window thread, kept until the bridge thread takes them.
// The window thread only records what it reports (a text change is kept as
// the bytes it put in) under a short lock; the bridge thread moves the
// records out under the lock and then, without it, replays them on a copy
// of its own, turning bytes into valid UTF-8, characters and edits.  A
// change costs what it changed, whatever the text's size, and the changes
// between two frames come as one edit each where they join (an output
// flood's inserts, the lines trimmed at the top).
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
// Records between two takes stop when they hold more than the text does
// (and this much): most of what they put in is gone again (a flood through
// a pane that keeps its last lines), and the bridge takes the text whole.
constexpr std::size_t kMinRecordedBytes = 64u << 10;

bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Bytes whose front goes away cheaply: the lines a log drops at its top
// only move where it starts, until the dead front outgrows the text.
class FrontText {
public:
    std::string_view View() const { return std::string_view(bytes).substr(head); }
    std::size_t Size() const { return bytes.size() - head; }
    void Replace(std::size_t pos, std::size_t removed, std::string_view with) {
        pos = std::min(pos, Size());
        removed = std::min(removed, Size() - pos);
        if (pos == 0 && with.empty()) {
            head += removed;
            if (head > (64u << 10) && head > bytes.size() / 2) {
                bytes.erase(0, head);
                head = 0;
            }
            return;
        }
        bytes.replace(head + pos, removed, with);
    }
    void Assign(std::string_view text) {
        bytes.assign(text);
        head = 0;
    }

private:
    std::string bytes;     // a dead front of head bytes, then the text
    std::size_t head = 0;  // where the text starts
};

// A text change as the control made it: bytes of the text at that moment.
struct Record {
    std::size_t position = 0;
    std::size_t removed = 0;
    std::string inserted;
};

// The window thread's side of an object (under the lock).
struct Object {
    Id parent = 0;                  // where it sits in the tree
    Role role = Role::Panel;        // what it is
    std::uint32_t states = 0;       // as reported
    FrontText raw;                  // its text as the control holds it
    std::vector<Record> records;    // changes of raw the bridge has not taken
    std::size_t recordedBytes = 0;  // bytes inserted by records
    bool copyWhole = false;         // too many records: the bridge takes raw whole
    std::size_t anchor = 0;         // selection's fixed end, bytes of raw
    std::size_t cursor = 0;         // the caret, bytes of raw
    bool caretDirty = false;        // anchor or cursor changed since the bridge took them
    std::size_t pageLines = 24;     // lines of a screenful
    Id pane = 0;                    // a console's line: the pane whose output it speaks
};

// The bridge thread's side of an object: the text as it has it.
struct View {
    FrontText raw;                 // the control's bytes, as far as taken
    FrontText valid;               // raw as valid UTF-8
    long chars = 0;                // characters of valid
    long shownAnchor = 0;          // characters
    long shownCursor = 0;          // characters
    std::size_t pageLines = 24;    // as last taken
    Id pane = 0;                   // as last taken
    std::string transcript;        // a console's line: its pane's last lines, then its own text
    long tailStart = 0;            // ... where the pane's part begins in the pane, characters
    long tailChars = 0;            // ... and how long it is
    unsigned long floodStart = 0;  // ... when the lines counted below began
    std::size_t floodLines = 0;    // ... lines presented since floodStart
    bool held = false;             // ... output waits for the flood's end
    long emittedCursor = -1;       // ... the caret last told, characters of the transcript
    long emittedAnchor = -1;       // ... and the anchor
};

// What Take moves out of an object under the lock.
struct Taken {
    Id id = 0;
    std::vector<Record> records;
    bool copyWhole = false;
    std::string whole;  // when copyWhole
    bool caret = false;
    std::size_t anchor = 0, cursor = 0;
    std::size_t pageLines = 24;
    Id pane = 0;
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
    std::mutex lock;                                         // everything up to views
    std::map<Id, Object> objects;                            // by id
    std::vector<Change> structure;                           // tree and state changes in order, not yet taken
    std::vector<Id> touched;                                 // objects with records or a caret not yet taken
    std::deque<std::shared_ptr<Query>> queries;              // asked, not yet answered
    std::vector<Id> presses;                                 // pressed through the bus, not yet done
    std::vector<std::pair<unsigned long, bool>> keyAnswers;  // keys answered, not yet taken by the window thread
    unsigned long lastKey = 0;                               // the serial of the last key handed over
    std::condition_variable answered;                        // a query was answered
    std::atomic<bool> queriesWaiting{false};                 // queries is not empty
    std::atomic<bool> changes{false};                        // something for Flush to pass on
    Hooks hooks;                                             // lent by the window system
    Bridge* bridge = nullptr;                                // the running bridge
    std::map<Id, View> views;                                // the bridge thread's, by id

    int Take(std::vector<Change>* out) override;
    bool AskBox(Id id, long offset, Box* box) override;
    long AskOffsetAt(Id id, int x, int y) override;
    bool Press(Id id) override;
    void HearKeys(bool hear) override;
    void KeyAnswered(unsigned long serial, bool taken) override;

    bool Ask(const std::shared_ptr<Query>& q);
    void Replay(Id id, View& v, const Taken& t, std::vector<Change>* out);
    int TakeConsole(Id id, View& v, std::vector<Change>* out);
};

Reports reports;
std::atomic<bool> running{false};
std::atomic<bool> hearingKeys{false};  // the bridge listens for keys

Object* Find(Id id) {
    auto it = reports.objects.find(id);
    return it == reports.objects.end() ? nullptr : &it->second;
}

View* FindView(Id id) {
    auto it = reports.views.find(id);
    return it == reports.views.end() ? nullptr : &it->second;
}

void Push(Change c) {
    reports.structure.push_back(std::move(c));
    reports.changes.store(true, std::memory_order_relaxed);
}

void Touch(Id id) {
    if (std::find(reports.touched.begin(), reports.touched.end(), id) == reports.touched.end())
        reports.touched.push_back(id);
    reports.changes.store(true, std::memory_order_relaxed);
}

void Note(Object& o, Id id, std::size_t position, std::size_t removed, std::string_view inserted) {
    position = std::min(position, o.raw.Size());
    removed = std::min(removed, o.raw.Size() - position);
    if (removed == 0 && inserted.empty()) return;
    o.raw.Replace(position, removed, inserted);
    if (!o.copyWhole) {
        o.recordedBytes += inserted.size();
        if (o.recordedBytes > std::max(kMinRecordedBytes, o.raw.Size())) {
            o.copyWhole = true;
            o.records.clear();
        } else {
            o.records.push_back({position, removed, std::string(inserted)});
        }
    }
    Touch(id);
}

// Appends an edit to a frame's changes of one object, joining it to the
// ones before where it continues them: an insert right behind the last
// one, a deletion at the start after one there (what follows it moves up).
void Join(std::vector<Change>& edits, Change c) {
    if (c.kind == Change::Inserted && !edits.empty()) {
        Change& last = edits.back();
        if (last.kind == Change::Inserted && last.offset + last.length == c.offset) {
            last.text += c.text;
            last.length += c.length;
            return;
        }
    }
    if (c.kind == Change::Deleted && c.offset == 0 && !edits.empty() && edits.front().kind == Change::Deleted &&
        edits.front().offset == 0) {
        bool after = true;
        for (std::size_t i = 1; i < edits.size(); ++i)
            after = after && edits[i].kind == Change::Inserted && edits[i].offset >= c.length;
        if (after) {
            edits.front().text += c.text;
            edits.front().length += c.length;
            for (std::size_t i = 1; i < edits.size(); ++i) edits[i].offset -= c.length;
            return;
        }
    }
    edits.push_back(std::move(c));
}

void AddEdits(Id id, long base, const std::vector<TextEdit>& found, std::vector<Change>& edits) {
    for (const TextEdit& e : found) {
        if (!e.removed.empty()) {
            Change c;
            c.kind = Change::Deleted;
            c.id = id;
            c.offset = base + e.offset;
            c.length = CharCount(e.removed);
            c.text = e.removed;
            Join(edits, std::move(c));
        }
        if (!e.inserted.empty()) {
            Change c;
            c.kind = Change::Inserted;
            c.id = id;
            c.offset = base + e.offset;
            c.length = CharCount(e.inserted);
            c.text = e.inserted;
            Join(edits, std::move(c));
        }
    }
}

// Characters and valid bytes of raw[0, at), counted from the nearer end.
void CountTo(const View& v, std::size_t at, long* chars, std::size_t* validBytes) {
    std::string_view raw = v.raw.View();
    if (at == 0) {
        *chars = 0;
        *validBytes = 0;
    } else if (at >= raw.size() / 2) {
        const std::string tail = ValidUtf8(raw.substr(at));
        *chars = v.chars - CharCount(tail);
        *validBytes = v.valid.Size() - tail.size();
    } else {
        const std::string head = ValidUtf8(raw.substr(0, at));
        *chars = CharCount(head);
        *validBytes = head.size();
    }
}

// One recorded change, replayed on the bridge's copy.  The part of the text
// it touches is widened to bytes that start a character in both texts
// (every byte but a continuation byte does), so a character that one read
// left cut and the next completed is replaced whole.
void ReplayRecord(Id id, View& v, const Record& r, std::vector<Change>& edits) {
    std::string_view raw = v.raw.View();
    const std::size_t position = std::min(r.position, raw.size());
    const std::size_t removed = std::min(r.removed, raw.size() - position);
    std::size_t from = position;
    while (from > 0) {
        --from;
        if (!Continuation(raw[from])) break;
    }
    std::size_t to = position + removed;
    while (to < raw.size() && Continuation(raw[to])) ++to;
    std::string before(raw.substr(from, to - from));
    std::string after(raw.substr(from, position - from));
    after.append(r.inserted).append(raw.substr(position + removed, to - position - removed));
    long chars = 0;
    std::size_t validBytes = 0;
    CountTo(v, from, &chars, &validBytes);
    const std::string oldValid = ValidUtf8(before), newValid = ValidUtf8(after);
    AddEdits(id, chars, Diff(oldValid, newValid), edits);
    v.raw.Replace(position, removed, r.inserted);
    v.valid.Replace(validBytes, oldValid.size(), newValid);
    v.chars += CharCount(newValid) - CharCount(oldValid);
}

void Reports::Replay(Id id, View& v, const Taken& t, std::vector<Change>* out) {
    std::vector<Change> edits;
    if (t.copyWhole) {
        std::string valid = ValidUtf8(t.whole);
        AddEdits(id, 0, Diff(v.valid.View(), valid), edits);
        v.raw.Assign(t.whole);
        v.chars = CharCount(valid);
        v.valid.Assign(valid);
    }
    for (const Record& r : t.records) ReplayRecord(id, v, r, edits);
    if (v.pane) return;  // a console's line: what it shows is its transcript (TakeConsole)
    for (Change& c : edits) out->push_back(std::move(c));
    if (!t.caret) return;
    long cursor = 0, anchor = 0;
    std::size_t unused = 0;
    CountTo(v, std::min(t.cursor, v.raw.Size()), &cursor, &unused);
    CountTo(v, std::min(t.anchor, v.raw.Size()), &anchor, &unused);
    if (cursor == v.shownCursor && anchor == v.shownAnchor) return;
    v.shownCursor = cursor;
    v.shownAnchor = anchor;
    Change c;
    c.kind = Change::CaretMoved;
    c.id = id;
    c.offset = cursor;
    c.length = anchor;
    out->push_back(std::move(c));
}

// A console's line shows the last screenful of its pane's output with the
// line after it, as a terminal shows its prompt under the output.  More
// than a screenful of new lines within kFloodWindowMs waits for the end of
// that time, and then comes as the screenful it ends with.
int Reports::TakeConsole(Id id, View& v, std::vector<Change>* out) {
    const View* pane = FindView(v.pane);
    std::string_view paneText = pane ? pane->valid.View() : std::string_view();
    std::string_view tail = LastLines(paneText, pane ? pane->pageLines : 0);
    const std::string line(v.valid.View());
    std::string now;
    now.reserve(tail.size() + line.size());
    now.append(tail).append(line);
    std::vector<TextEdit> found = Diff(v.transcript, now);
    std::size_t lines = 0;
    for (const TextEdit& e : found)
        for (char c : e.inserted) lines += c == '\n';
    const unsigned long at = hooks.clockMs ? hooks.clockMs() : 0;
    if (at - v.floodStart >= kFloodWindowMs) {
        v.floodStart = at;
        v.floodLines = 0;
    }
    const std::size_t page = pane ? pane->pageLines : 1;
    v.held = lines > 0 && v.floodLines > 0 && v.floodLines + lines > page;
    if (v.held) return int(kFloodWindowMs - (at - v.floodStart));
    v.floodLines += lines;
    std::vector<Change> edits;
    AddEdits(id, 0, found, edits);
    for (Change& c : edits) out->push_back(std::move(c));
    v.transcript = std::move(now);
    v.tailChars = CharCount(tail);
    v.tailStart = CharCount(paneText.substr(0, paneText.size() - tail.size()));
    const long cursor = v.tailChars + v.shownCursor;
    const long anchor = v.tailChars + v.shownAnchor;
    if (edits.empty() && cursor == v.emittedCursor && anchor == v.emittedAnchor) return -1;
    v.emittedCursor = cursor;
    v.emittedAnchor = anchor;
    Change c;
    c.kind = Change::CaretMoved;
    c.id = id;
    c.offset = cursor;
    c.length = anchor;
    out->push_back(std::move(c));
    return -1;
}

int Reports::Take(std::vector<Change>* out) {
    std::vector<Change> tree;
    std::vector<Taken> taken;
    {
        std::lock_guard g(lock);
        tree.swap(structure);
        for (Id id : touched) {
            Object* o = Find(id);
            if (!o) continue;
            Taken t;
            t.id = id;
            t.records.swap(o->records);
            t.copyWhole = o->copyWhole;
            if (o->copyWhole) t.whole = o->raw.View();
            o->copyWhole = false;
            o->recordedBytes = 0;
            t.caret = o->caretDirty;
            o->caretDirty = false;
            t.anchor = o->anchor;
            t.cursor = o->cursor;
            t.pageLines = o->pageLines;
            t.pane = o->pane;
            taken.push_back(std::move(t));
        }
        touched.clear();
    }
    // Keys go last: a screen reader that hears one looks at the text as
    // the keys before it left it.
    std::vector<Change> keys;
    for (Change& c : tree) {
        if (c.kind == Change::Added) views[c.id] = View{};
        if (c.kind == Change::Removed) views.erase(c.id);
        if (c.kind == Change::Key || c.kind == Change::KeyUp) keys.push_back(std::move(c));
        else out->push_back(std::move(c));
    }
    std::vector<Id> changedPanes;
    for (const Taken& t : taken) {
        View* v = FindView(t.id);
        if (!v) continue;
        v->pageLines = t.pageLines;
        v->pane = t.pane;
        if (!t.records.empty() || t.copyWhole) changedPanes.push_back(t.id);
        Replay(t.id, *v, t, out);
        if (v->pane && t.caret) {
            // A console's line: its caret in its own text, placed by TakeConsole.
            long cursor = 0, anchor = 0;
            std::size_t unused = 0;
            CountTo(*v, std::min(t.cursor, v->raw.Size()), &cursor, &unused);
            CountTo(*v, std::min(t.anchor, v->raw.Size()), &anchor, &unused);
            v->shownCursor = cursor;
            v->shownAnchor = anchor;
        }
    }
    int again = -1;
    for (auto& [id, v] : views) {
        if (!v.pane) continue;
        const Id line = id;
        const bool touchedNow =
            std::any_of(taken.begin(), taken.end(), [line](const Taken& t) { return t.id == line; });
        const bool paneChanged = std::find(changedPanes.begin(), changedPanes.end(), v.pane) != changedPanes.end();
        if (!(touchedNow || v.held || paneChanged)) continue;
        const int wait = TakeConsole(id, v, out);
        if (wait >= 0) again = again < 0 ? wait : std::min(again, wait);
    }
    for (Change& c : keys) out->push_back(std::move(c));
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

// Offsets as the bridge has the text (its view), not as the control has
// it by now: the answer is about what the screen reader was told.
bool Reports::AskBox(Id id, long offset, Box* box) {
    auto q = std::make_shared<Query>();
    q->id = id;
    const View* v = FindView(id);
    if (!v) return false;
    if (offset >= 0 && v->pane) {
        // The console's line: its first part is its pane's output.
        if (offset < v->tailChars) {
            const View* pane = FindView(v->pane);
            if (!pane) return false;
            q->id = v->pane;
            q->offset = long(RawByteOfChar(pane->raw.View(), v->tailStart + offset));
        } else {
            q->offset = long(RawByteOfChar(v->raw.View(), offset - v->tailChars));
        }
    } else if (offset >= 0) {
        q->offset = long(RawByteOfChar(v->raw.View(), offset));
    }
    if (!Ask(q)) return false;
    *box = q->box;
    return true;
}

long Reports::AskOffsetAt(Id id, int x, int y) {
    const View* v = FindView(id);
    if (!v) return -1;
    auto q = std::make_shared<Query>();
    q->id = id;
    q->point = true;
    q->x = x;
    q->y = y;
    if (Ask(q)) {
        std::string_view raw = v->raw.View();
        const std::size_t bytes = std::min<std::size_t>(std::size_t(q->answer), raw.size());
        return (v->pane ? v->tailChars : 0) + RawCharCount(raw.substr(0, bytes));
    }
    // A console's line asked about a point over its pane: the pane's last
    // lines are the front of the line's text.
    const View* pane = v->pane ? FindView(v->pane) : nullptr;
    if (!pane) return -1;
    auto over = std::make_shared<Query>();
    over->id = v->pane;
    over->point = true;
    over->x = x;
    over->y = y;
    if (!Ask(over)) return -1;
    std::string_view paneRaw = pane->raw.View();
    const long at = RawCharCount(paneRaw.substr(0, std::min<std::size_t>(std::size_t(over->answer), paneRaw.size())));
    return at >= v->tailStart && at - v->tailStart < v->tailChars ? at - v->tailStart : -1;
}

bool Reports::Press(Id id) {
    std::unique_lock g(lock);
    if (!bridge || !hooks.wake || !hooks.press || !Find(id)) return false;
    presses.push_back(id);
    queriesWaiting.store(true, std::memory_order_release);
    g.unlock();
    hooks.wake();
    return true;
}

void Reports::HearKeys(bool hear) { hearingKeys.store(hear, std::memory_order_release); }

void Reports::KeyAnswered(unsigned long serial, bool taken) {
    std::unique_lock g(lock);
    if (!bridge || !hooks.wake) return;
    keyAnswers.emplace_back(serial, taken);
    g.unlock();
    hooks.wake();
}

}  // namespace

Source& Reported() { return reports; }

bool HearsKeys() { return On() && hearingKeys.load(std::memory_order_acquire); }

unsigned long HandKey(const KeyPress& key) {
    if (!HearsKeys()) return 0;
    Bridge* bridge;
    unsigned long serial;
    {
        std::lock_guard g(reports.lock);
        bridge = reports.bridge;
        if (!bridge || !reports.hooks.wake) return 0;
        serial = ++reports.lastKey;
        Change c;
        c.kind = key.up ? Change::KeyUp : Change::Key;
        c.offset = long(serial);
        c.states = key.modifiers;
        c.length = long(key.keysym);
        c.parent = key.keycode;
        c.text = ValidUtf8(key.text);
        Push(std::move(c));
    }
    // Now, not at the next frame: the key waits for it.
    bridge->Changed();
    return serial;
}

void TakeKeyAnswers(std::vector<std::pair<unsigned long, bool>>* out) {
    out->clear();
    std::lock_guard g(reports.lock);
    out->swap(reports.keyAnswers);
}

void Reconnect() {
    std::lock_guard g(reports.lock);
    if (reports.bridge) reports.bridge->Reconnect();
}

void StartWith(Bridge* bridge, const Hooks& hooks) {
    std::lock_guard g(reports.lock);
    reports.hooks = hooks;
    reports.bridge = bridge;
    reports.objects.clear();
    reports.structure.clear();
    reports.touched.clear();
    reports.views.clear();
    reports.presses.clear();
    running.store(bridge != nullptr, std::memory_order_release);
}

bool On() { return running.load(std::memory_order_relaxed); }

void Stop() {
    StopWatching();
    Bridge* bridge;
    {
        std::lock_guard g(reports.lock);
        bridge = reports.bridge;
        reports.bridge = nullptr;
        running.store(false, std::memory_order_release);
        hearingKeys.store(false, std::memory_order_release);
        reports.presses.clear();  // a press asked of a bridge that ends is not done
    }
    reports.answered.notify_all();
    AnswerQueries();
    if (bridge) bridge->Stop();
    std::lock_guard g(reports.lock);
    reports.objects.clear();
    reports.structure.clear();
    reports.touched.clear();
    reports.views.clear();
    reports.presses.clear();
    reports.keyAnswers.clear();
}

void AnswerQueries() {
    TakeDesktopNews();
    if (!reports.queriesWaiting.load(std::memory_order_acquire)) return;
    std::deque<std::shared_ptr<Query>> asked;
    std::vector<Id> pressed;
    Hooks hooks;
    {
        std::lock_guard g(reports.lock);
        asked.swap(reports.queries);
        pressed.swap(reports.presses);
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
    // After the answers: a press may open a dialog or close this one.
    for (Id id : pressed)
        if (hooks.press) hooks.press(id);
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

void SetDescription(Id id, std::string_view description) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    if (!Find(id)) return;
    Change c;
    c.kind = Change::Described;
    c.id = id;
    c.text = ValidUtf8(description);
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

void SetRole(Id id, Role role) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o || o->role == role) return;
    o->role = role;
    Change c;
    c.kind = Change::RoleIs;
    c.id = id;
    c.role = role;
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
    if (Object* o = Find(id)) Note(*o, id, position, removed, inserted);
}

void TextIs(Id id, std::string_view text) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o) return;
    // What changed, as one replacement of bytes.
    std::string_view was = o->raw.View();
    std::size_t front = 0;
    const std::size_t shortest = std::min(was.size(), text.size());
    while (front < shortest && was[front] == text[front]) ++front;
    std::size_t back = 0;
    while (back < shortest - front && was[was.size() - 1 - back] == text[text.size() - 1 - back]) ++back;
    Note(*o, id, front, was.size() - front - back, text.substr(front, text.size() - front - back));
}

void CaretIs(Id id, std::size_t anchor, std::size_t cursor) {
    if (!On()) return;
    std::lock_guard g(reports.lock);
    Object* o = Find(id);
    if (!o || (o->anchor == anchor && o->cursor == cursor)) return;
    o->anchor = std::min(anchor, o->raw.Size());
    o->cursor = std::min(cursor, o->raw.Size());
    o->caretDirty = true;
    Touch(id);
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
        Touch(line);
    }
}

}  // namespace a11y
