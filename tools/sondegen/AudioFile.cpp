#include <sndfile.h>

#include "Modem.h"

namespace sondegen {

bool WriteAudio8(const std::string& path, const std::vector<uint8_t>& samples) {
    const bool flac = path.size() > 5 && path.compare(path.size() - 5, 5, ".flac") == 0;
    SF_INFO info{};
    info.samplerate = static_cast<int>(48000);
    info.channels = 1;
    info.format = flac ? SF_FORMAT_FLAC | SF_FORMAT_PCM_S8 : SF_FORMAT_WAV | SF_FORMAT_PCM_U8;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (!f) return false;
    // 8-bit values survive the trip through 16-bit words exactly.
    std::vector<short> words(samples.size());
    for (size_t i = 0; i < samples.size(); ++i)
        words[i] = static_cast<short>((samples[i] - 128) * 256);
    const sf_count_t written =
        sf_write_short(f, words.data(), static_cast<sf_count_t>(words.size()));
    sf_close(f);
    return written == static_cast<sf_count_t>(samples.size());
}

}  // namespace sondegen
