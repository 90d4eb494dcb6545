#include "core/decoders/lms6/Lms6CharacterReader.h"

namespace teltrace {

void Lms6CharacterReader::Reset() {
    state_ = State::Idle;
    dataBits_ = 0;
    shift_ = 0;
    idleBits_ = 0;
    headerOnThisBit_ = false;
    ring_.fill(0);
    candidateCount_ = 0;
}

void Lms6CharacterReader::Open(uint32_t start) {
    // A fifth header while four messages are open: the oldest one is given up.
    if (candidateCount_ == kCandidates) Close(0);
    candidates_[static_cast<size_t>(candidateCount_++)] = {start, 0};
}

void Lms6CharacterReader::Close(int k) {
    for (int j = k + 1; j < candidateCount_; ++j)
        candidates_[static_cast<size_t>(j - 1)] = candidates_[static_cast<size_t>(j)];
    --candidateCount_;
}

}  // namespace teltrace
