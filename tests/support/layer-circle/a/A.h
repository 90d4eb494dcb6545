// A folder that includes b, which includes it back: the layer check must fail here.
#pragma once
#include "core/b/B.h"
