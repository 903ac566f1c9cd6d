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
#include "platform/rc/dialog_format.h"
#include "platform/rc/little_endian.h"
#include "tools/pmrc/compiler.h"
#include "tools/pmrc/preprocessor.h"

namespace rc {

namespace {

constexpr int64_t kMaxU16 = 0xFFFF;
constexpr int64_t kMaxU32 = 0xFFFFFFFF;
constexpr int64_t kMinS32 = std::numeric_limits<int32_t>::min();

class ScriptParser {
public:
    ScriptParser(PreprocessedScript& script, const std::string& path)
        : script(script), tokens(script.tokens), scriptDir(std::filesystem::path(path).parent_path()) {}

    CompiledScript Parse() {
        CompiledScript out;
        while (pos < tokens.size()) {
            const Token& keyword = tokens[pos++];
            CompiledResource resource;
            if (IsName(keyword, "POINTER")) resource = Pointer(keyword, out);
            else if (IsName(keyword, "DLGTEMPLATE")) resource = Dialog(keyword);
            else throw CompileError(keyword.where, "expected POINTER or DLGTEMPLATE, found '" + keyword.text + "'");
            for (const CompiledResource& earlier : out.resources)
                if (earlier.type == resource.type && earlier.id == resource.id)
                    throw CompileError(keyword.where, keyword.text + " " + std::to_string(resource.id) +
                                                          " is already defined at " + earlier.where.file + ":" +
                                                          std::to_string(earlier.where.line));
            out.resources.push_back(std::move(resource));
        }
        out.files.insert(out.files.begin(), script.files.begin(), script.files.end());
        return out;
    }

private:
    CompiledResource Pointer(const Token& keyword, CompiledScript& out) {
        const ULONG id = static_cast<ULONG>(Number("a pointer id", 0, kMaxU16));
        const SourceLocation fileWhere = Here();
        std::filesystem::path file = String("the icon file name");
        if (file.is_relative()) file = scriptDir / file;
        const std::string iconPath = file.lexically_normal().string();
        out.files.push_back(iconPath);
        std::error_code ignored;
        if (!std::filesystem::is_regular_file(iconPath, ignored))
            throw CompileError(fileWhere, "cannot find icon file \"" + iconPath + "\"");
        return {RT_POINTER, id, EncodePointer(ReadIconSource(iconPath)), keyword.where};
    }

    CompiledResource Dialog(const Token& keyword) {
        const ULONG id = static_cast<ULONG>(Number("a dialog id", 0, kMaxU16));
        DialogTemplate dialog;
        dialog.type = dialog_format::kType;
        dialog.codepage = dialog_format::kCodepage;
        dialog.status = dialog_format::kStatus;
        dialog.focusItem = dialog_format::kNone;
        dialog.roots = Block(id);
        if (dialog.roots.empty()) throw CompileError(keyword.where, "a dialog template needs at least one window");
        std::optional<std::vector<unsigned char>> bytes = WriteDialogTemplate(dialog);
        if (!bytes) throw CompileError(keyword.where, "the dialog template is larger than 64 KB");
        return {RT_DIALOG, id, std::move(*bytes), keyword.where};
    }

    // BEGIN item... END
    std::vector<DialogItem> Block(ULONG dialogId) {
        ExpectName("BEGIN");
        std::vector<DialogItem> items;
        while (!AtName("END")) items.push_back(Item(dialogId));
        ++pos;
        return items;
    }

    DialogItem Item(ULONG dialogId) {
        const Token& keyword = Next("FRAMEWINDOW, WINDOW, CONTROL or END");
        const bool frame = IsName(keyword, "FRAMEWINDOW");
        if (!frame && !IsName(keyword, "WINDOW") && !IsName(keyword, "CONTROL"))
            throw CompileError(keyword.where,
                               "expected FRAMEWINDOW, WINDOW, CONTROL or END, found '" + keyword.text + "'");
        DialogItem item;
        item.text = String("the window text");
        Comma();
        item.id = static_cast<ULONG>(Number("a window id", 0, kMaxU16));
        Comma();
        item.x = Coordinate("x");
        Comma();
        item.y = Coordinate("y");
        Comma();
        item.cx = Coordinate("cx");
        Comma();
        item.cy = Coordinate("cy");
        if (frame) {
            item.className = WC_FRAME;
            if (TakeComma()) item.style = Flags("a style");
            const ULONG createFlags = TakeComma() ? Flags("frame creation flags") : 0;
            item.ctlData = FrameCtlData(createFlags, dialogId);
        } else {
            Comma();
            const SourceLocation classWhere = Here();
            item.className = String("a window class");
            if (item.className.empty()) throw CompileError(classWhere, "the window class is empty");
            if (TakeComma()) item.style = Flags("a style");
        }
        if (AtName("BEGIN")) item.children = Block(dialogId);
        return item;
    }

    static std::vector<unsigned char> FrameCtlData(ULONG createFlags, ULONG iconId) {
        std::vector<unsigned char> data;
        AppendU16(data, static_cast<uint16_t>(dialog_format::kFrameCtlDataSize));
        AppendU32(data, createFlags);
        AppendU16(data, 0);  // the program's own resources
        AppendU16(data, static_cast<uint16_t>(iconId));
        return data;
    }

    // Values.

    Value NextValue(const std::string& what, SourceLocation& where) {
        where = Here();
        if (pos >= tokens.size()) throw CompileError(where, "expected " + what + " before the end");
        return EvaluateExpression(tokens, pos, script.names, script.end);
    }

    std::string String(const std::string& what) {
        SourceLocation where;
        const Value v = NextValue(what, where);
        if (!v.isString) throw CompileError(where, "expected " + what + " (a string), found a number");
        if (v.text.find('\0') != std::string::npos) throw CompileError(where, "a string cannot hold a zero byte");
        return v.text;
    }

    int64_t Number(const std::string& what, int64_t min, int64_t max) {
        SourceLocation where;
        const Value v = NextValue(what, where);
        if (v.isString) throw CompileError(where, "expected " + what + " (a number), found a string");
        if (v.number < min || v.number > max)
            throw CompileError(where, what + " " + std::to_string(v.number) + " is out of range " +
                                          std::to_string(min) + ".." + std::to_string(max));
        return v.number;
    }

    LONG Coordinate(const std::string& what) {
        return static_cast<LONG>(
            Number(what, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
    }

    // 32 bits, given either as unsigned or as a negative two's complement.
    ULONG Flags(const std::string& what) { return static_cast<ULONG>(Number(what, kMinS32, kMaxU32) & kMaxU32); }

    // Tokens.

    SourceLocation Here() const { return pos < tokens.size() ? tokens[pos].where : script.end; }

    const Token& Next(const std::string& wanted) {
        if (pos >= tokens.size()) throw CompileError(script.end, "expected " + wanted + " before the end");
        return tokens[pos++];
    }

    static bool IsName(const Token& t, const char* name) { return t.kind == Token::Kind::Name && t.text == name; }
    bool AtName(const char* name) const { return pos < tokens.size() && IsName(tokens[pos], name); }

    void ExpectName(const char* name) {
        const Token& t = Next(name);
        if (!IsName(t, name)) throw CompileError(t.where, std::string("expected ") + name + ", found '" + t.text + "'");
    }

    bool TakeComma() {
        if (pos < tokens.size() && tokens[pos].kind == Token::Kind::Punctuation && tokens[pos].text == ",") {
            ++pos;
            return true;
        }
        return false;
    }

    void Comma() {
        if (TakeComma()) return;
        const Token& t = Next("','");
        throw CompileError(t.where, "expected ',', found '" + t.text + "'");
    }

    PreprocessedScript& script;        // tokens and names of the script
    const std::vector<Token>& tokens;  // the script's statements
    size_t pos = 0;                    // next token to read
    std::filesystem::path scriptDir;   // icon files are found relative to it
};

}  // namespace

CompiledScript CompileScript(const std::string& path, const std::vector<std::string>& includeDirs) {
    PreprocessedScript script = Preprocess(path, includeDirs);
    return ScriptParser(script, path).Parse();
}

}  // namespace rc
