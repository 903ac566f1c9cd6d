// What the command processor was asked to do.
#pragma once

#include <optional>
#include <string>

enum class RequestKind {
    Run,    // run the text through /bin/sh and wait for it
    Start,  // run the text through /bin/sh without waiting
    Shell,  // start an interactive shell without waiting
};

struct Request {
    RequestKind kind;  // what to do
    std::string text;  // the command (empty for a shell)
};

// The arguments joined by single blanks must start with "/c " (or be "/c");
// the letter may be upper case.  Anything else is not understood.
std::optional<Request> ParseRequest(int argc, char** argv);
