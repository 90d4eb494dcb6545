#include "platform/PullAudioInput.h"

#include <soxr.h>

#include <algorithm>

namespace teltrace {

namespace {

constexpr size_t kChunk = 16384;

}  // namespace

PullAudioInput::~PullAudioInput() {
    if (resampler_) soxr_delete(resampler_);
}

int PullAudioInput::Open(int /*deviceId*/) {
    if (open_) return kWaveAllocated;
    error_.clear();
    ended_ = false;
    flushed_ = false;
    pendingRead_ = pendingCount_ = 0;
    delivered_ = 0;
    if (!OpenSource(sourceRate_)) return kWaveBadDeviceId;
    if (resampler_) {
        soxr_delete(resampler_);
        resampler_ = nullptr;
    }
    bytes_ = sourceRate_ == kSampleRate && SourceIsBytes();
    if (sourceRate_ != kSampleRate) {
        soxr_error_t soxrError = nullptr;
        const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
        const soxr_quality_spec_t quality = soxr_quality_spec(SOXR_HQ, 0);
        resampler_ = soxr_create(sourceRate_, kSampleRate, 1, &soxrError, &io, &quality, nullptr);
        if (soxrError) {
            SetError(std::string("cannot resample: ") + soxrError);
            CloseSource();
            return kWaveNotSupported;
        }
    }
    sourceBuffer_.assign(kChunk, 0.0f);
    pending_.assign(kChunk * 8, 0);
    resampled_.assign(kChunk, 0.0f);
    open_ = true;
    return kWaveOk;
}

int PullAudioInput::Queue(CaptureBlock& block) {
    if (!open_) return kWaveInvalidHandle;
    block.bytesRecorded.store(0, std::memory_order_relaxed);
    block.done.store(false, std::memory_order_relaxed);
    return kWaveOk;
}

int PullAudioInput::Start() {
    startTime_ = std::chrono::steady_clock::now();
    return open_ ? kWaveOk : kWaveInvalidHandle;
}

void PullAudioInput::Refill(size_t want) {
    while (pendingCount_ - pendingRead_ < want && !ended_) {
        // Move what is left to the front, so that a whole chunk fits behind it.
        if (pendingRead_ > 0) {
            std::copy(pending_.begin() + static_cast<ptrdiff_t>(pendingRead_),
                      pending_.begin() + static_cast<ptrdiff_t>(pendingCount_), pending_.begin());
            pendingCount_ -= pendingRead_;
            pendingRead_ = 0;
        }
        // Read no more than the pending buffer can take after resampling.
        const size_t room = pending_.size() - pendingCount_;
        const auto maxIn = std::clamp<size_t>(
            static_cast<size_t>(static_cast<double>(room) * sourceRate_ / kSampleRate * 0.9), 1,
            sourceBuffer_.size());
        size_t got = 0;
        const ReadStatus status =
            flushed_ ? ReadStatus::End : ReadSource(sourceBuffer_.data(), maxIn, got);
        if (status == ReadStatus::Failed) {
            ended_ = true;
            break;
        }
        if (status == ReadStatus::NothingYet && got == 0) break;
        const bool atEnd = status == ReadStatus::End;
        if (!resampler_) {
            for (size_t i = 0; i < got; ++i)
                pending_[pendingCount_ + i] = FloatToU8(sourceBuffer_[i]);
            pendingCount_ += got;
            if (atEnd) ended_ = true;
        } else {
            Resample(got, atEnd && got == 0);
            if (flushed_) ended_ = true;
        }
        // The source has nothing more for now: back to the caller, which may have been asked
        // to stop meanwhile.
        if (status == ReadStatus::NothingYet) break;
    }
}

void PullAudioInput::Resample(size_t got, bool flush) {
    // soxr keeps its own history; a null input marks the end and drains its tail.
    const float* in = flush ? nullptr : sourceBuffer_.data();
    size_t offset = 0;
    for (;;) {
        const size_t space = std::min(pending_.size() - pendingCount_, resampled_.size());
        if (space == 0) break;
        size_t consumed = 0;
        size_t produced = 0;
        soxr_process(resampler_, in ? in + offset : nullptr, in ? got - offset : 0, &consumed,
                     resampled_.data(), space, &produced);
        for (size_t i = 0; i < produced; ++i) {
            pending_[pendingCount_ + i] = FloatToU8(resampled_[i]);
        }
        pendingCount_ += produced;
        offset += consumed;
        if (!flush && consumed == 0 && produced == 0) break;
        if (flush) {
            if (produced == 0) {
                flushed_ = true;
                break;
            }
        } else if (offset >= got && produced < space) {
            break;
        }
    }
}

bool PullAudioInput::Poll(CaptureBlock& block) {
    if (block.done.load(std::memory_order_acquire)) return true;
    if (!open_) return false;
    uint32_t recorded = block.bytesRecorded.load(std::memory_order_relaxed);
    size_t need = block.length - recorded;
    if (realtime_) {
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - startTime_).count();
        const auto allowed = static_cast<uint64_t>(elapsed * kSampleRate);
        need = allowed > delivered_ ? std::min<uint64_t>(need, allowed - delivered_) : 0;
    }
    while (need > 0 && bytes_ && !ended_) {
        // Bytes go straight into the block, as Refill would have them: a failed read's are
        // dropped, and a source with nothing more for now ends the poll.
        size_t got = 0;
        const ReadStatus status = ReadBytes(block.data + recorded, need, got);
        if (status == ReadStatus::Failed) got = 0;
        if (status == ReadStatus::Failed || status == ReadStatus::End) ended_ = true;
        recorded += static_cast<uint32_t>(got);
        delivered_ += got;
        need -= got;
        if (status != ReadStatus::Data) break;
    }
    while (need > 0 && !bytes_) {
        Refill(std::min<size_t>(need, pending_.size() / 2));
        const size_t available = std::min(need, pendingCount_ - pendingRead_);
        if (available == 0) break;
        std::copy_n(pending_.data() + pendingRead_, available, block.data + recorded);
        pendingRead_ += available;
        recorded += static_cast<uint32_t>(available);
        delivered_ += available;
        need -= available;
    }
    block.bytesRecorded.store(recorded, std::memory_order_relaxed);
    if (recorded == block.length || Exhausted()) {
        block.done.store(true, std::memory_order_release);
        return true;
    }
    return false;
}

void PullAudioInput::Close() {
    if (!open_) return;
    CloseSource();
    open_ = false;
}

}  // namespace teltrace
