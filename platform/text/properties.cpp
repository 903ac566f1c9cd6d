// The character table itself, made at build time.
#include "platform/text/properties.h"

namespace text {

#include "properties_table.inc"

}  // namespace text
