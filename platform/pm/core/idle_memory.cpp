// What an idle process gives back: the allocator's free pages, to the
// system rather than only to the allocator's free lists.  Pages of code and
// read-only data are left alone: clean file pages are the kernel's to
// reclaim when memory is short, and dropping them would only lower the
// resident figure while a mapping another thread changes meanwhile could
// lose its private pages.
#include <malloc.h>

#include "platform/pm/core/queue.h"

namespace pm {

void GiveBackIdleMemory() { malloc_trim(0); }

}  // namespace pm
