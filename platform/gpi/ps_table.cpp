// The handles of presentation spaces: the API's functions get an HPS, the
// platform finds the PS behind it.
#include <map>
#include <memory>
#include <mutex>

#include "platform/gpi/gpi.h"

namespace gpi {

namespace {
struct Table {
    std::mutex lock;                            // guards the two below
    std::map<HPS, std::unique_ptr<PS>> spaces;  // by handle; a PS never moves while it lives
    HPS lastHandle = 0x50000000;                // handles are not reused, so a stale one finds nothing
};

Table& Spaces() {
    static Table table;
    return table;
}
}  // namespace

HPS CreatePS(const PS& ps) {
    Table& table = Spaces();
    std::lock_guard<std::mutex> hold(table.lock);
    do {
        ++table.lastHandle;
    } while (table.lastHandle == NULLHANDLE || table.spaces.count(table.lastHandle));
    table.spaces.emplace(table.lastHandle, std::make_unique<PS>(ps));
    return table.lastHandle;
}

PS* FromHandle(HPS hps) {
    Table& table = Spaces();
    std::lock_guard<std::mutex> hold(table.lock);
    auto found = table.spaces.find(hps);
    return found == table.spaces.end() ? nullptr : found->second.get();
}

void DestroyPS(HPS hps) {
    Table& table = Spaces();
    std::lock_guard<std::mutex> hold(table.lock);
    table.spaces.erase(hps);
}

}  // namespace gpi
