// The balloon burst marked by a left click on a graph, and the landing point projected from
// it: the descent is taken to drift as far from the burst as the ascent did from the launch
// site, scaled by the ratio of the two vertical speeds.
#pragma once

#include "core/model/AnalogueRecords.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"

namespace teltrace {

// A left click at x in a view whose client area runs from left to right. In the graphs of a
// family that marks bursts this moves both burst markers and, in a digital mode whose burst
// point has a position, projects the landing; elsewhere it changes nothing. True when the
// markers moved (the view is then redrawn).
bool MarkBurstAt(int x, int left, int right, const Settings& settings, SondeStore& store,
                 AnalogueRecords& analogue);

// Projects `clickLandingLat`/`clickLandingLon` from `burstPoint` and the launch site and sets
// `burstLat`/`burstLon` to the last good position before the burst. The landing point stays
// as it was when either vertical speed is 0 (no good points on one side, or no change of
// height); false then.
bool ProjectLandingFromBurst(SondeStore& store, const Settings& settings);

}  // namespace teltrace
