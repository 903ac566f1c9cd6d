// The program's registered resource tables and the lookup in them.
#include <mutex>
#include <vector>

#include "platform/rc/resources.h"

namespace {

struct RegisteredTable {
    const ResourceEntry* entries;  // static table of the generated resource source
    size_t count;                  // entries in it
};

// Tables are registered from static initializers, so the list is built on
// first use instead of being a global that might not be constructed yet.
struct ResourceRegistry {
    std::mutex lock;                      // guards tables: lookups may come from any thread
    std::vector<RegisteredTable> tables;  // in the order registered
};

ResourceRegistry& Registry() {
    static ResourceRegistry instance;
    return instance;
}

}  // namespace

void RegisterResources(const ResourceEntry* entries, size_t count) {
    if (entries == nullptr || count == 0) return;
    ResourceRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    r.tables.push_back({entries, count});
}

const ResourceEntry* FindResource(ULONG type, ULONG id) {
    ResourceRegistry& r = Registry();
    std::lock_guard<std::mutex> hold(r.lock);
    for (auto table = r.tables.rbegin(); table != r.tables.rend(); ++table) {
        for (size_t i = 0; i < table->count; ++i) {
            const ResourceEntry& entry = table->entries[i];
            if (entry.type == type && entry.id == id) return &entry;
        }
    }
    return nullptr;
}
