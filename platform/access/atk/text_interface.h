// The text interfaces of the bridge's objects.
#pragma once

#include <glib-object.h>

#include <string>

namespace a11y::atk {

void TextInterfaceInit(gpointer iface, gpointer data);
void EditableInterfaceInit(gpointer iface, gpointer data);

// Where a piece of text of a kind (character, word, sentence, line) around
// a character offset begins and ends, as the older and the newer calls of
// the text interface count them.  Offsets in characters of `text`.
enum class Unit { Char, WordStart, WordEnd, SentenceStart, SentenceEnd, LineStart, LineEnd };
void Around(const std::u32string& text, long offset, Unit unit, long* start, long* end);

}  // namespace a11y::atk
