// Everything the platform offers a program.
#pragma once

#include "platform/api/crt.h"
#include "platform/api/dos.h"
#include "platform/api/gpi.h"
#include "platform/api/prf.h"
#include "platform/api/types.h"
#include "platform/api/win.h"
