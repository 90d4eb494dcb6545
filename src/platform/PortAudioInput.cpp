#include "platform/PortAudioInput.h"

#include <alsa/asoundlib.h>
#include <portaudio.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace teltrace {

namespace {

// ALSA reports every unusable configuration entry while PortAudio probes; those notes are
// noise to the user, and real failures come back through PortAudio's error codes.
void QuietAlsa(const char*, int, const char*, int, const char*, ...) {}

int WaveCodeOf(PaError error) {
    switch (error) {
        case paNoError:
            return kWaveOk;
        case paInvalidDevice:
        case paDeviceUnavailable:
            return kWaveBadDeviceId;
        case paNotInitialized:
        case paHostApiNotFound:
        case paInvalidHostApi:
            return kWaveNoDriver;
        case paInsufficientMemory:
            return kWaveNoMemory;
        case paSampleFormatNotSupported:
        case paInvalidSampleRate:
        case paIncompatibleHostApiSpecificStreamInfo:
            return kWaveNotSupported;
        case paInvalidChannelCount:
        case paInvalidFlag:
            return kWaveInvalidParameter;
        case paBadStreamPtr:
            return kWaveInvalidHandle;
        case paStreamIsNotStopped:
            return kWaveAllocated;
        default:
            return kWaveError;
    }
}

PaStream* AsStream(void* stream) {
    return static_cast<PaStream*>(stream);
}

int CaptureCallback(const void* input, void*, unsigned long frames, const PaStreamCallbackTimeInfo*,
                    PaStreamCallbackFlags, void* self) {
    static_cast<PortAudioInput*>(self)->Deliver(input, frames);
    return paContinue;
}

// Sound servers that are not running (JACK) print their failure to connect while PortAudio
// probes them; keep standard error quiet for that moment.
PaError InitialiseQuietly() {
    setenv("JACK_NO_START_SERVER", "1", 0);
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    const int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    const PaError error = Pa_Initialize();
    if (saved >= 0 && null >= 0) {
        std::fflush(stderr);
        ::dup2(saved, STDERR_FILENO);
    }
    if (null >= 0) ::close(null);
    if (saved >= 0) ::close(saved);
    return error;
}

}  // namespace

PortAudioInput::PortAudioInput() {
    snd_lib_error_set_handler(QuietAlsa);
    const PaError error = InitialiseQuietly();
    initialised_ = error == paNoError;
    if (!initialised_) error_ = std::string("PortAudio: ") + Pa_GetErrorText(error);
}

PortAudioInput::~PortAudioInput() {
    Close();
    if (initialised_) Pa_Terminate();
}

std::vector<AudioDeviceInfo> PortAudioInput::ListDevices() {
    std::vector<AudioDeviceInfo> devices;
    inputDevices_.clear();
    if (!initialised_) return devices;
    const int count = Pa_GetDeviceCount();
    for (int index = 0; index < count; ++index) {
        const PaDeviceInfo* info = Pa_GetDeviceInfo(index);
        if (!info || info->maxInputChannels < 1) continue;
        devices.push_back({static_cast<int>(inputDevices_.size()), info->name ? info->name : ""});
        inputDevices_.push_back(index);
    }
    return devices;
}

int PortAudioInput::Fail(int paError, const std::string& what) {
    error_ = what + ": " + Pa_GetErrorText(paError);
    if (paError == paUnanticipatedHostError) {
        if (const PaHostErrorInfo* host = Pa_GetLastHostErrorInfo(); host && host->errorText) {
            error_ += std::string(" (") + host->errorText + ")";
        }
    }
    return WaveCodeOf(paError);
}

int PortAudioInput::Open(int deviceId) {
    if (!initialised_) return kWaveNoDriver;
    if (stream_) return kWaveAllocated;
    error_.clear();
    if (inputDevices_.empty()) ListDevices();
    PaDeviceIndex device;
    if (deviceId < 0) {
        device = Pa_GetDefaultInputDevice();
        if (device == paNoDevice) {
            error_ = "there is no default sound input";
            return kWaveBadDeviceId;
        }
    } else if (static_cast<size_t>(deviceId) < inputDevices_.size()) {
        device = inputDevices_[static_cast<size_t>(deviceId)];
    } else {
        error_ = "there is no sound input number " + std::to_string(deviceId + 1);
        return kWaveBadDeviceId;
    }
    const PaDeviceInfo* info = Pa_GetDeviceInfo(device);
    PaStreamParameters parameters{};
    parameters.device = device;
    parameters.channelCount = 1;
    parameters.sampleFormat = paUInt8;
    parameters.suggestedLatency = info ? info->defaultHighInputLatency : 0.1;
    sixteenBit_ = Pa_IsFormatSupported(&parameters, nullptr, kSampleRate) != paFormatIsSupported;
    if (sixteenBit_) parameters.sampleFormat = paInt16;

    head_.store(0);
    tail_.store(0);
    PaStream* stream = nullptr;
    const PaError error =
        Pa_OpenStream(&stream, &parameters, nullptr, kSampleRate, paFramesPerBufferUnspecified,
                      paNoFlag, &CaptureCallback, this);
    if (error != paNoError) {
        return Fail(error, std::string("sound input ") + (info && info->name ? info->name : "?"));
    }
    stream_ = stream;
    return kWaveOk;
}

int PortAudioInput::Queue(CaptureBlock& block) {
    if (!stream_) return kWaveInvalidHandle;
    const unsigned tail = tail_.load(std::memory_order_relaxed);
    if (tail - head_.load(std::memory_order_acquire) >= kQueueSize) return kWaveNoMemory;
    block.bytesRecorded.store(0, std::memory_order_relaxed);
    block.done.store(false, std::memory_order_relaxed);
    queue_[tail % kQueueSize] = &block;
    tail_.store(tail + 1, std::memory_order_release);
    return kWaveOk;
}

int PortAudioInput::Start() {
    if (!stream_) return kWaveInvalidHandle;
    const PaError error = Pa_StartStream(AsStream(stream_));
    return error == paNoError ? kWaveOk : Fail(error, "starting the sound input");
}

void PortAudioInput::Deliver(const void* input, unsigned long frames) {
    const auto* bytes = static_cast<const uint8_t*>(input);
    const auto* words = static_cast<const int16_t*>(input);
    unsigned long taken = 0;
    while (taken < frames) {
        const unsigned head = head_.load(std::memory_order_relaxed);
        if (head == tail_.load(std::memory_order_acquire)) {
            overruns_.fetch_add(frames - taken, std::memory_order_relaxed);
            return;
        }
        CaptureBlock& block = *queue_[head % kQueueSize];
        uint32_t recorded = block.bytesRecorded.load(std::memory_order_relaxed);
        const unsigned long n = std::min<unsigned long>(frames - taken, block.length - recorded);
        if (input) {
            for (unsigned long i = 0; i < n; ++i) {
                block.data[recorded + i] = sixteenBit_
                                               ? static_cast<uint8_t>((words[taken + i] >> 8) + 128)
                                               : bytes[taken + i];
            }
        } else {
            std::fill_n(block.data + recorded, n, kSilence);
        }
        recorded += static_cast<uint32_t>(n);
        taken += n;
        block.bytesRecorded.store(recorded, std::memory_order_relaxed);
        if (recorded == block.length) {
            block.done.store(true, std::memory_order_release);
            head_.store(head + 1, std::memory_order_release);
        }
    }
}

void PortAudioInput::Reset() {
    if (!stream_) return;
    Pa_AbortStream(AsStream(stream_));
    // Every block still queued comes back as finished, as far as it was filled.
    for (unsigned head = head_.load(); head != tail_.load(); ++head) {
        queue_[head % kQueueSize]->done.store(true, std::memory_order_release);
    }
    head_.store(tail_.load());
}

void PortAudioInput::Close() {
    if (!stream_) return;
    Pa_AbortStream(AsStream(stream_));
    Pa_CloseStream(AsStream(stream_));
    stream_ = nullptr;
}

}  // namespace teltrace
