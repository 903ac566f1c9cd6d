// The processes this one started, their children and theirs, as /proc
// shows them now.  The process is the child subreaper, so what a command
// leaves behind when its parent ends is found here too.
#pragma once

#include <sys/types.h>

#include <vector>

namespace crt {

struct Descendant {
    pid_t pid = 0;       // the process
    pid_t group = 0;     // its process group
    pid_t parent = 0;    // its parent
    bool ended = false;  // a zombie, not collected yet
};

// Every descendant of this process, parents before their children; one
// that has ended is kept while it is not collected, as what it started has
// been handed on only then.  Read from the children files of this process
// and its descendants when the kernel keeps them, else from every process
// in /proc.
std::vector<Descendant> Descendants();

// The two ways, for tests: the walk down the children files, and the
// reading of every process.
std::vector<Descendant> DescendantsFromChildrenFiles();
std::vector<Descendant> DescendantsFromAllProcesses();

// Sends signalNumber, then SIGCONT, to every descendant and to each of their
// process groups but this process's own; a process is left alone when
// spare(pid) says so (and with it what it started, when it leads a group of
// its own).  The descendants are looked for again until a look finds none
// not yet signalled, since one that ends hands its children to this process
// meanwhile.  Returns how many processes were signalled.
int SignalDescendants(int signalNumber, bool (*spare)(pid_t pid) = nullptr);

}  // namespace crt
