/*
 * Closes the shared profile connection under the mutex that profile calls hold, so none loses it
 * midway.
 */
#include "platform/prf/idle_profile.h"

#include "platform/prf/profile_store.h"

namespace prf {

void CloseIdleProfile() {
    std::lock_guard lock(ProfileMutex());
    TheProfile().Close();
}

}  // namespace prf
