// The cursor data window's content: the history point under the pointer on the map and its
// values in the form the information window shows them.
#pragma once

#include <cstdint>
#include <optional>

#include "core/display/MapState.h"
#include "core/model/SondeStore.h"

namespace teltrace {

// The view modes in which the pointer reads history points (the sounding diagram and the
// map); the right button opens the window also on the first three graphs.
bool CursorReadsPoints(int32_t viewMode);
bool CursorWindowOpensIn(int32_t viewMode);

// The point whose map position is nearest to the pointer (squared screen distance), skipping
// points without a latitude; with `goodOnly`, only points whose status, PTU and GPS time
// blocks were all good. Nothing while the map has no projection or no point qualifies.
std::optional<int32_t> NearestMapPoint(const MapState& map, int x, int y, int width, int height,
                                       const SondeStore& store, bool goodOnly);

// The record as the window opens: nothing known yet, the calibration as it stands.
void ResetCursorRecord(CurrentSondeRecord& record, const CurrentSondeRecord& current);

// Point i's values into the record; `towMs` is its GPS time of week where the family has
// one (the day of the week is then shown in front of the time), else negative.
void FillCursorRecord(CurrentSondeRecord& record, const SondeStore& store, int32_t i, double towMs);

}  // namespace teltrace
