// The statements of a resource script:
//
//   POINTER id "file.icon"
//   DLGTEMPLATE id
//   BEGIN
//       FRAMEWINDOW text, id, x, y, cx, cy [, style [, frame flags]]   [block]
//       WINDOW      text, id, x, y, cx, cy, class [, style]            [block]
//       CONTROL     text, id, x, y, cx, cy, class [, style]            [block]
//   END
//
// where a block is BEGIN items END holding the item's children.  Every value
// is an expression; texts and classes are strings.  A FRAMEWINDOW is of class
// WC_FRAME and carries the frame control data, its icon being the dialog's id.
// An icon file is found relative to the script.  Comments are // and /* */;
// #include and #define work as preprocessor.h says.
#include <filesystem>
#include <limits>

#include "platform/api/win.h"
#include "platform/rc/compiler.h"
#include "platform/rc/dialog_format.h"
#include "platform/rc/little_endian.h"
#include "platform/rc/preprocessor.h"

namespace rc {

namespace {

constexpr int64_t kMaxU16 = 0xFFFF;
constexpr int64_t kMaxU32 = 0xFFFFFFFF;
// Lower limit for flag words: -1 is accepted beside 0xFFFFFFFF, and masking with kMaxU32 turns
// both into the same 32 bits. The limits are 64 bits wide so that both ends of that range fit one
// comparison.
constexpr int64_t kMinS32 = std::numeric_limits<int32_t>::min();

// Recursive descent over the preprocessed tokens with one shared cursor, pos_, that only moves
// forward. Each reader starts at the cursor and leaves it behind what it consumed, so the order of
// the calls is the grammar. The first error throws CompileError and the partly built result is
// dropped.
class ScriptParser {
public:
    ScriptParser(PreprocessedScript& script, const std::string& path)
        : script_(script), tokens_(script.tokens), scriptDir_(std::filesystem::path(path).parent_path()) {}

    CompiledScript parse() {
        CompiledScript out;
        while (pos_ < tokens_.size()) {
            const Token& keyword = tokens_[pos_++];
            CompiledResource resource;
            if (is_name(keyword, "POINTER")) resource = pointer(keyword, out);
            else if (is_name(keyword, "DLGTEMPLATE")) resource = dialog(keyword);
            else throw CompileError(keyword.where, "expected POINTER or DLGTEMPLATE, found '" + keyword.text + "'");
            // Type and id together are the key: POINTER 1 and DLGTEMPLATE 1 can coexist, a second
            // POINTER 1 is refused. Ids are compared after evaluation, so two spellings of one
            // value clash. The error is placed at the later statement and names the earlier one.
            for (const CompiledResource& earlier : out.resources)
                if (earlier.type == resource.type && earlier.id == resource.id)
                    throw CompileError(keyword.where, keyword.text + " " + std::to_string(resource.id) +
                                                          " is already defined at " + earlier.where.file + ":" +
                                                          std::to_string(earlier.where.line));
            out.resources.push_back(std::move(resource));
        }
        // pointer() has already added the icon paths, so the script's own files are put in front
        // of them.
        out.files.insert(out.files.begin(), script_.files.begin(), script_.files.end());
        return out;
    }

private:
    CompiledResource pointer(const Token& keyword, CompiledScript& out) {
        const ULONG id = static_cast<ULONG>(number("a pointer id", 0, kMaxU16));
        const SourceLocation fileWhere = here();
        std::filesystem::path file = string("the icon file name");
        // A relative name joins the script's folder, not the working directory: in "res/app.rc",
        // "../icons/a.icon" becomes "res/../icons/a.icon", which lexically_normal shortens to
        // "icons/a.icon" without consulting the disk.
        if (file.is_relative()) file = scriptDir_ / file;
        const std::string iconPath = file.lexically_normal().string();
        out.files.push_back(iconPath);
        // Given an error code, the check returns false instead of throwing filesystem_error, so a
        // path that cannot be examined ends in the same CompileError, placed at the file name.
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(iconPath, ignored))
            throw CompileError(fileWhere, "cannot find icon file \"" + iconPath + "\"");
        return {RT_POINTER, id, encode_pointer(read_icon_source(iconPath)), keyword.where};
    }

    CompiledResource dialog(const Token& keyword) {
        const ULONG id = static_cast<ULONG>(number("a dialog id", 0, kMaxU16));
        DialogTemplate dialog;
        dialog.type = dialog_format::kType;
        dialog.codepage = dialog_format::kCodepage;
        dialog.status = dialog_format::kStatus;
        dialog.focusItem = dialog_format::kNone;
        // The id is handed down through every nested block, because a FRAMEWINDOW at any depth
        // records it as its icon.
        dialog.roots = block(id);
        if (dialog.roots.empty()) throw CompileError(keyword.where, "a dialog template needs at least one window");
        std::optional<std::vector<unsigned char>> bytes = write_dialog_template(dialog);
        if (!bytes) throw CompileError(keyword.where, "the dialog template is larger than 64 KB");
        return {RT_DIALOG, id, std::move(*bytes), keyword.where};
    }

    // BEGIN item... END
    std::vector<DialogItem> block(ULONG dialogId) {
        expect_name("BEGIN");
        // at_name is false once the tokens run out, so a missing END leads into item(), whose
        // next() throws, and the loop cannot run forever.
        std::vector<DialogItem> items;
        while (!at_name("END")) items.push_back(item(dialogId));
        ++pos_;
        return items;
    }

    DialogItem item(ULONG dialogId) {
        const Token& keyword = next("FRAMEWINDOW, WINDOW, CONTROL or END");
        const bool frame = is_name(keyword, "FRAMEWINDOW");
        if (!frame && !is_name(keyword, "WINDOW") && !is_name(keyword, "CONTROL"))
            throw CompileError(keyword.where,
                               "expected FRAMEWINDOW, WINDOW, CONTROL or END, found '" + keyword.text + "'");
        DialogItem item;
        item.text = string("the window text");
        comma();
        item.id = static_cast<ULONG>(number("a window id", 0, kMaxU16));
        comma();
        item.x = coordinate("x");
        comma();
        item.y = coordinate("y");
        comma();
        item.cx = coordinate("cx");
        comma();
        item.cy = coordinate("cy");
        if (frame) {
            item.className = WC_FRAME;
            // Frame flags can only follow a style. When no comma comes after cy, the second
            // take_comma() sees the same token and fails too, leaving both values 0; a single
            // value is taken as the style.
            if (take_comma()) item.style = flags("a style");
            const ULONG createFlags = take_comma() ? flags("frame creation flags") : 0;
            // Written even when both options are left out, since the record also carries the icon
            // id.
            item.ctlData = frame_control_data(createFlags, dialogId);
        } else {
            comma();
            // Kept because string() has moved the cursor past the class by the time the empty
            // check reports its place.
            const SourceLocation classWhere = here();
            item.className = string("a window class");
            if (item.className.empty()) throw CompileError(classWhere, "the window class is empty");
            if (take_comma()) item.style = flags("a style");
        }
        if (at_name("BEGIN")) item.children = block(dialogId);
        return item;
    }

    // Appends a 16-bit size, 32-bit creation flags, a 16-bit module and a 16-bit icon id, ten
    // bytes in all. FrameControlData lists the same fields after the size, so order and widths
    // must stay. The icon id survives the narrowing because dialog() limits it to 0..65535.
    static std::vector<unsigned char> frame_control_data(ULONG createFlags, ULONG iconId) {
        std::vector<unsigned char> data;
        append_u16(data, static_cast<uint16_t>(dialog_format::kFrameCtlDataSize));
        append_u32(data, createFlags);
        append_u16(data, 0);  // the program's own resources
        append_u16(data, static_cast<uint16_t>(iconId));
        return data;
    }

    // Values.

    Value value(const std::string& what, SourceLocation& where) {
        where = here();
        // The position is stored before evaluation, so callers can still point at the start of the
        // expression after the cursor has passed it.
        if (pos_ >= tokens_.size()) throw CompileError(where, "expected " + what + " before the end");
        return evaluate_expression(tokens_, pos_, script_.names, script_.end);
    }

    std::string string(const std::string& what) {
        SourceLocation where;
        const Value v = value(what, where);
        if (!v.isString) throw CompileError(where, "expected " + what + " (a string), found a number");
        if (v.text.find('\0') != std::string::npos) throw CompileError(where, "a string cannot hold a zero byte");
        return v.text;
    }

    int64_t number(const std::string& what, int64_t min, int64_t max) {
        SourceLocation where;
        const Value v = value(what, where);
        if (v.isString) throw CompileError(where, "expected " + what + " (a number), found a string");
        // Checked while still 64 bits wide, because callers narrow the result: 0x100000001 cut to
        // 32 bits would quietly become 1.
        if (v.number < min || v.number > max)
            throw CompileError(where, what + " " + std::to_string(v.number) + " is out of range " +
                                          std::to_string(min) + ".." + std::to_string(max));
        return v.number;
    }

    LONG coordinate(const std::string& what) {
        return static_cast<LONG>(
            number(what, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    }

    // 32 bits, given either as unsigned or as a negative two's complement.
    ULONG flags(const std::string& what) { return static_cast<ULONG>(number(what, kMinS32, kMaxU32) & kMaxU32); }

    // Tokens.

    SourceLocation here() const { return pos_ < tokens_.size() ? tokens_[pos_].where : script_.end; }

    // Consumes the token before the caller has judged it. A caller that rejects it throws, so the
    // cursor never has to go back.
    const Token& next(const std::string& wanted) {
        if (pos_ >= tokens_.size()) throw CompileError(script_.end, "expected " + wanted + " before the end");
        return tokens_[pos_++];
    }

    static bool is_name(const Token& t, const char* name) { return t.kind == Token::Kind::Name && t.text == name; }
    bool at_name(const char* name) const { return pos_ < tokens_.size() && is_name(tokens_[pos_], name); }

    void expect_name(const char* name) {
        const Token& t = next(name);
        if (!is_name(t, name))
            throw CompileError(t.where, std::string("expected ") + name + ", found '" + t.text + "'");
    }

    bool take_comma() {
        if (pos_ < tokens_.size() && tokens_[pos_].kind == Token::Kind::Punctuation && tokens_[pos_].text == ",") {
            ++pos_;
            return true;
        }
        return false;
    }

    void comma() {
        if (take_comma()) return;
        // Reached only on an error: next() throws if the tokens have ended, otherwise it supplies
        // the token to name in the message.
        const Token& t = next("','");
        throw CompileError(t.where, "expected ',', found '" + t.text + "'");
    }

    PreprocessedScript& script_;        // tokens and names of the script
    const std::vector<Token>& tokens_;  // the script's statements
    size_t pos_ = 0;                    // next token to read
    std::filesystem::path scriptDir_;   // icon files are found relative to it
};

}  // namespace

CompiledScript compile_script(const std::string& path, const std::vector<std::string>& includeDirs) {
    // Held in a local for the parser's whole life, since the parser keeps references into it.
    PreprocessedScript script = preprocess(path, includeDirs);
    return ScriptParser(script, path).parse();
}

}  // namespace rc
