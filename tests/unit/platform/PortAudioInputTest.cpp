// Sound-card capture through a real ALSA device: a PCM of the `file` plugin whose capture side
// reads a raw file written here (its other side goes to the null device). PortAudio lists it
// among the ALSA devices by its name. ALSA takes its configuration from ALSA_CONFIG_PATH when
// it is first initialised, so this program has its own main that puts the device in place
// before any test runs.
#include "platform/PortAudioInput.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <thread>

#include "support/AudioChecks.h"
#include "support/RecordingDecoder.h"
#include "support/TempDir.h"
#include "support/TestDocument.h"

namespace teltrace {
namespace {

constexpr const char* kDeviceName = "teltrace_file_capture";

// The raw file and the ALSA configuration that plays it as a capture device.
class FileCaptureDevice : public ::testing::Environment {
  public:
    // The device runs faster than real time and repeats stale bytes past the end of its file,
    // so the file is longer than the four blocks of the ring that fill at the start.
    static inline std::vector<uint8_t> audio = test::NoiseBytes(4 * kBlockBytes + 8000, 41);

    void SetUp() override {
        dir_ = std::make_unique<test::TempDir>();
        const std::string raw = *dir_ / "capture.u8";
        const std::string config = *dir_ / "asound.conf";
        test::WriteBytes(raw, audio);
        std::ofstream(config) << "pcm." << kDeviceName << " {\n"
                              << "    type file\n"
                              << "    slave.pcm \"null\"\n"
                              << "    file \"/dev/null\"\n"  // the plugin insists on one
                              << "    format \"raw\"\n"
                              << "    infile \"" << raw << "\"\n"
                              << "}\n";
        ::setenv("ALSA_CONFIG_PATH", ("/usr/share/alsa/alsa.conf:" + config).c_str(), 1);
    }
    void TearDown() override { dir_.reset(); }

  private:
    std::unique_ptr<test::TempDir> dir_;
};

TEST(PortAudioInput, CapturesAnAlsaDeviceByteExactThroughTheDocument) {
    PortAudioInput sound;
    int id = -1;
    for (const AudioDeviceInfo& device : sound.ListDevices()) {
        if (device.name == kDeviceName) id = device.id;
    }
    ASSERT_GE(id, 0) << "PortAudio does not list " << kDeviceName << " " << sound.ErrorDetail();

    test::TestDocument t(&sound);
    CTeltraceDoc& doc = *t.doc;
    auto decoder = std::make_unique<test::RecordingDecoder>();
    test::RecordingDecoder& recorded = *decoder;
    doc.InstallDecoder(DecoderMode::Rs41, std::move(decoder));
    doc.devices[0] = {id, kDeviceName};  // its place in the list may lie beyond the six slots
    doc.settings.soundcard = 0;
    doc.StartDecoding(DecoderMode::Rs41);
    ASSERT_TRUE(doc.running) << sound.ErrorDetail();
    EXPECT_FALSE(sound.Capturing16Bit());  // the plugin takes 8-bit samples as they are

    constexpr size_t kWanted = 3 * kBlockBytes;
    // Only a guard against a device that never delivers, not a measure of speed.
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (recorded.samples.size() < kWanted && std::chrono::steady_clock::now() < giveUp) {
        if (doc.ProcessAudioBuffer() == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    doc.StopCapture();
    ASSERT_EQ(recorded.samples.size(), kWanted);
    const auto& audio = FileCaptureDevice::audio;
    EXPECT_TRUE(std::equal(recorded.samples.begin(), recorded.samples.end(), audio.begin()));
    EXPECT_TRUE(t.ui.messages.empty());
}

TEST(PortAudioInput, InputNumberBeyondTheListIsRefused) {
    PortAudioInput sound;
    const size_t count = sound.ListDevices().size();
    EXPECT_EQ(sound.Open(static_cast<int>(count)), kWaveBadDeviceId);
    EXPECT_EQ(sound.ErrorDetail(), "there is no sound input number " + std::to_string(count + 1));
}

}  // namespace
}  // namespace teltrace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new teltrace::FileCaptureDevice);
    return RUN_ALL_TESTS();
}
