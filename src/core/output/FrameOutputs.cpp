#include "core/output/FrameOutputs.h"

#include <algorithm>

namespace teltrace {

void FrameOutputs::RemovePointObserver(PointObserver* observer) {
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

}  // namespace teltrace
