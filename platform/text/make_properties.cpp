// Build tool: writes the text layer's character table from the Unicode
// character database as the ICU library on the build machine knows it.  The program
// itself never loads ICU: it only reads the table made here.
//
//   make_properties > properties_table.inc
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "platform/text/properties.h"

namespace {

using text::Break;
using text::Conjunct;
using text::WordClass;

Break BreakOf(UChar32 c) {
    switch (u_getIntPropertyValue(c, UCHAR_GRAPHEME_CLUSTER_BREAK)) {
    case U_GCB_CR: return Break::CR;
    case U_GCB_LF: return Break::LF;
    case U_GCB_CONTROL: return Break::Control;
    case U_GCB_EXTEND:
    case U_GCB_E_MODIFIER: return Break::Extend;
    case U_GCB_ZWJ: return Break::ZWJ;
    case U_GCB_REGIONAL_INDICATOR: return Break::RegionalIndicator;
    case U_GCB_PREPEND: return Break::Prepend;
    case U_GCB_SPACING_MARK: return Break::SpacingMark;
    case U_GCB_L: return Break::L;
    case U_GCB_V: return Break::V;
    case U_GCB_T: return Break::T;
    case U_GCB_LV: return Break::LV;
    case U_GCB_LVT: return Break::LVT;
    default: return Break::Other;
    }
}

// The scripts whose consonants join across a virama into one cluster.
bool JoinsConjuncts(UScriptCode script) {
    return script == USCRIPT_DEVANAGARI || script == USCRIPT_BENGALI || script == USCRIPT_GUJARATI ||
           script == USCRIPT_ORIYA || script == USCRIPT_TELUGU || script == USCRIPT_MALAYALAM;
}

Conjunct ConjunctOf(UChar32 c, Break b) {
    UErrorCode error = U_ZERO_ERROR;
    UScriptCode script = uscript_getScript(c, &error);
    int category = u_getIntPropertyValue(c, UCHAR_INDIC_SYLLABIC_CATEGORY);
    if (JoinsConjuncts(script) && category == U_INSC_VIRAMA) return Conjunct::Linker;
    if (JoinsConjuncts(script) && category == U_INSC_CONSONANT) return Conjunct::Consonant;
    if (b == Break::ZWJ || (b == Break::Extend && u_getCombiningClass(c) != 0)) return Conjunct::Extend;
    return Conjunct::None;
}

WordClass WordClassOf(UChar32 c) {
    if (c == '\t' || c == '\n' || c == '\r' || c == 0x0B || c == 0x0C) return WordClass::Blank;
    switch (u_charType(c)) {
    case U_SPACE_SEPARATOR:
    case U_LINE_SEPARATOR:
    case U_PARAGRAPH_SEPARATOR: return WordClass::Blank;
    case U_UPPERCASE_LETTER:
    case U_LOWERCASE_LETTER:
    case U_TITLECASE_LETTER:
    case U_MODIFIER_LETTER:
    case U_OTHER_LETTER:
    case U_NON_SPACING_MARK:
    case U_ENCLOSING_MARK:
    case U_COMBINING_SPACING_MARK:
    case U_DECIMAL_DIGIT_NUMBER:
    case U_LETTER_NUMBER:
    case U_OTHER_NUMBER:
    case U_CONNECTOR_PUNCTUATION: return WordClass::Word;
    default: return WordClass::Punctuation;
    }
}

// Scripts drawn one glyph per character; the others are handed to the shaper.
bool NeedsShaping(UChar32 c) {
    UErrorCode error = U_ZERO_ERROR;
    switch (uscript_getScript(c, &error)) {
    case USCRIPT_COMMON:
    case USCRIPT_INHERITED:
    case USCRIPT_UNKNOWN:
    case USCRIPT_LATIN:
    case USCRIPT_GREEK:
    case USCRIPT_CYRILLIC:
    case USCRIPT_ARMENIAN:
    case USCRIPT_GEORGIAN:
    case USCRIPT_HAN:
    case USCRIPT_HIRAGANA:
    case USCRIPT_KATAKANA:
    case USCRIPT_BOPOMOFO:
    case USCRIPT_HANGUL:
    case USCRIPT_YI:
    case USCRIPT_CHEROKEE:
    case USCRIPT_ETHIOPIC:
    case USCRIPT_CANADIAN_ABORIGINAL:
    case USCRIPT_BRAILLE: return false;
    default: return true;
    }
}

std::uint16_t PropertiesOf(UChar32 c) {
    Break b = BreakOf(c);
    return text::Pack(b, u_hasBinaryProperty(c, UCHAR_EXTENDED_PICTOGRAPHIC), ConjunctOf(c, b), WordClassOf(c),
                      NeedsShaping(c), u_hasBinaryProperty(c, UCHAR_DEFAULT_IGNORABLE_CODE_POINT),
                      u_hasBinaryProperty(c, UCHAR_EMOJI_PRESENTATION));
}

}  // namespace

int main() {
    // Two stages: each block of 256 code points names one of the distinct
    // blocks of properties, which most blocks share.
    constexpr int kBlockSize = 256, kBlockCount = 0x110000 / kBlockSize;
    std::vector<std::vector<std::uint16_t>> blocks;
    std::vector<int> blockOf;
    for (int b = 0; b < kBlockCount; ++b) {
        std::vector<std::uint16_t> block(kBlockSize);
        for (int i = 0; i < kBlockSize; ++i) block[i] = PropertiesOf(UChar32(b * kBlockSize + i));
        auto same = std::find(blocks.begin(), blocks.end(), block);
        blockOf.push_back(int(same - blocks.begin()));
        if (same == blocks.end()) blocks.push_back(block);
    }
    std::printf("// Made by make_properties from ICU %s (Unicode %s): do not edit.\n", U_ICU_VERSION,
                U_UNICODE_VERSION);
    std::printf("const std::uint16_t kBlockOf[%d] = {", kBlockCount);
    for (int b = 0; b < kBlockCount; ++b) std::printf("%s%d,", b % 32 ? "" : "\n", blockOf[b]);
    std::printf("\n};\nconst std::uint16_t kBlocks[%zu][%d] = {\n", blocks.size(), kBlockSize);
    for (const auto& block : blocks) {
        std::printf("{");
        for (int i = 0; i < kBlockSize; ++i) std::printf("%s0x%X,", i % 16 ? "" : "\n", unsigned(block[i]));
        std::printf("},\n");
    }
    std::printf("};\n");
    // Simple case folding beyond ASCII, by code point: what finding text
    // without regard to case compares.
    std::printf("const CaseFold kCaseFolds[] = {\n");
    std::size_t folds = 0;
    for (UChar32 c = 0x80; c <= 0x10FFFF; ++c) {
        UChar32 folded = u_foldCase(c, U_FOLD_CASE_DEFAULT);
        if (folded == c) continue;
        std::printf("{0x%X,0x%X},%s", unsigned(c), unsigned(folded), ++folds % 8 ? "" : "\n");
    }
    std::printf("\n};\nconst std::size_t kCaseFoldCount = %zu;\n", folds);
    return 0;
}
