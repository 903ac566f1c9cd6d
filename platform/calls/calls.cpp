#include "platform/calls/calls.h"

#include <atomic>

namespace calls {

namespace {
std::atomic<Hook> installed{nullptr};  // the test's hook, null while nobody records
}  // namespace

void SetHook(Hook hook) { installed.store(hook); }

bool Record(const char* name, std::initializer_list<long long> args, const char* text, const char* scope) {
    Hook hook = installed.load(std::memory_order_relaxed);
    if (!hook) return false;
    return hook(Call{name, text ? text : "", scope ? scope : "", args});
}

}  // namespace calls
