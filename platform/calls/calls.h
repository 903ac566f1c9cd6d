// A record of calls into the platform, for tests that must see what a
// program asked of it and in which order: sizes, flags, the order of
// profile reads or of closes.  Nothing is recorded until a test installs a
// hook; the hook may also make the call fail, to reach a program's failure
// paths.  Every layer that records sits above this one.
#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace calls {

struct Call {
    std::string name;             // the platform function, e.g. "DosCreatePipe"
    std::string text;             // its text argument (a profile key, a class name), or empty
    std::string scope;            // what the text belongs to (a profile key's application), or empty
    std::vector<long long> args;  // its other arguments, as the function lists them
};

// Called on the calling thread; returning true makes the call fail as it
// would for want of resources (calls that cannot fail, and WinDispatchMsg,
// recorded after the fact with the procedure's result, ignore it).
// Install it before any thread records.
typedef bool (*Hook)(const Call& call);
void SetHook(Hook hook);

// True when the call is to fail.  Costs one load while no hook is set.
bool Record(const char* name, std::initializer_list<long long> args, const char* text = nullptr,
            const char* scope = nullptr);

}  // namespace calls
