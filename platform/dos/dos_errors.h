// Translation of the C library's errno values into the platform's error codes.
#pragma once

#include "platform/api/dos.h"

namespace dos {

// The ERROR_ code that tells the caller what errno value err means.
APIRET ErrorFromErrno(int err);

}  // namespace dos
