// The platform's clock as the hosts and the window manager name it: the
// clock layer's (platform/clock/clock.h), where it is described.
#pragma once

#include "platform/clock/clock.h"

namespace host {

using timing::AdvanceClock;
using timing::ClockMs;
using timing::ClockStopped;
using timing::RunClock;
using timing::StopClock;

}  // namespace host
