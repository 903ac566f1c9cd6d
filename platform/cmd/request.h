// What the command processor was asked to do.
#pragma once

#include <optional>
#include <string>

enum class RequestKind {
    run,    // run the text through /bin/sh and wait for it
    start,  // run the text through /bin/sh without waiting
    shell,  // start an interactive shell without waiting
};

struct Request {
    RequestKind kind;  // what to do
    std::string text;  // the command (empty for a shell)
};

// The arguments joined by single blanks must start with "/c " (or be "/c");
// the letter may be upper case.  Anything else is not understood.
std::optional<Request> parse_request(int argc, char** argv);
