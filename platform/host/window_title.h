// A window's text as a window manager is given it for the title bar.
#pragma once

#include <string>

namespace host {

// The program's own name, as the desktop knows it (argv[0]'s last part);
// never empty.
const char* ProgramName();

// title as valid UTF-8 (each invalid byte as U+FFFD) with control characters
// as blanks, so that a title bar shows every character in its place; an empty
// text is the program's name, since window managers show an empty title as
// some placeholder of their own.
std::string TitleShown(const std::string& title);

}  // namespace host
