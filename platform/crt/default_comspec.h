// The platform's start-up default for COMSPEC: the bundled command processor.
#pragma once

namespace crt {

// When COMSPEC is unset, sets it to <dir>/cmdproc, or failing that to
// <dir>/../libexec/<program>/cmdproc, where <dir> holds the running program;
// leaves it unset when neither exists.
void PointComspecAtBundledProcessor();

}  // namespace crt
