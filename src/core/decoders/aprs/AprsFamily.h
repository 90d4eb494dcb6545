// APRS: positions from the packet engine over the network; no audio decoder of its own.
#pragma once

#include "core/decoders/FamilyDescriptor.h"

namespace teltrace {

extern const FamilyDescriptor kAprsFamily;

}  // namespace teltrace
