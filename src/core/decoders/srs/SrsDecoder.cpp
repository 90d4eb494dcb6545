#include "core/decoders/srs/SrsDecoder.h"

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>

#include "core/interfaces/Clock.h"
#include "core/model/FixPublisher.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kDisplayRing = 512;

// The tones as one period of their oscillator at 48 kHz: 3000 Hz repeats after 16 samples,
// 4800 Hz after 10. Scaled to integers, so that the running sums stay exact.
constexpr double kToneScale = 4096;
struct ToneTables {
    std::array<int32_t, 16> oneCos{}, oneSin{};
    std::array<int32_t, 10> zeroCos{}, zeroSin{};
    ToneTables() {
        constexpr double kTwoPi = 6.283185307179586;
        for (size_t k = 0; k < 16; ++k) {
            oneCos[k] = static_cast<int32_t>(std::lround(kToneScale * std::cos(kTwoPi * k / 16)));
            oneSin[k] = static_cast<int32_t>(std::lround(kToneScale * std::sin(kTwoPi * k / 16)));
        }
        for (size_t k = 0; k < 10; ++k) {
            zeroCos[k] = static_cast<int32_t>(std::lround(kToneScale * std::cos(kTwoPi * k / 10)));
            zeroSin[k] = static_cast<int32_t>(std::lround(kToneScale * std::sin(kTwoPi * k / 10)));
        }
    }
};
const ToneTables kTones;

// The phase the two tones drift apart by over m samples, as e^(i 2 pi 3 m / 80): 1800 Hz.
struct DriftTable {
    std::array<std::complex<float>, 80> turn{};
    DriftTable() {
        constexpr double kTwoPi = 6.283185307179586;
        for (size_t k = 0; k < turn.size(); ++k)
            turn[k] = std::polar(1.0f, static_cast<float>(kTwoPi * static_cast<double>(k) / 80));
    }
};
const DriftTable kDrift;

constexpr int kDataBits = 8;
constexpr int kHeaderErrors = 2;  // of the idle bit and the 00 FF pair's 20 or 24 bits
constexpr int kHoldSamples = 10;  // a better fit of the header is looked for this long
// Characters 2 .. 8 may have one start or stop bit in seven on the wrong tone.
constexpr int kFramingBitsPerError = 7;
constexpr int kTimingSearch = 2;    // samples either side of a character's predicted start
constexpr int kCoherentSearch = 3;  // samples either side of where a character is predicted

constexpr uint8_t kFirstCharacter = 0x00;
constexpr uint8_t kSecondCharacter = 0xFF;
constexpr int kLoggedWord = 255;

using namespace srs;
constexpr int kRawChannels = 12;  // types 1 .. 12 have a raw channel (type - 1)

constexpr double kRawScale = 10;
constexpr double kRawOffset = 2730;
constexpr double kMetresPerSecondPerKnot = 0.515;
constexpr double kHalfTurn = 180;
constexpr double kFullTurn = 360;
constexpr double kMaxLatitude = 90;
constexpr double kMaxLongitude = 180;
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 15;

// Whole degrees and minutes x 10^4 (C34) or x 10^5 (C50).
constexpr int32_t kC34DegreeUnit = 1000000;
constexpr double kC34MinuteUnit = 600000;
constexpr int32_t kC50DegreeUnit = 10000000;
constexpr double kC50MinuteUnit = 6000000;

bool NoPressureSensor(uint32_t equipment) {
    return equipment == 12 || equipment == 56 || equipment == 57 || equipment == 63;
}

// Saturation vapour pressure over water, hPa.
double VapourPressure(double t) {
    return 6.112 * std::exp(17.67 * t / (t + 243.5));
}

// A raw channel value; a value that passed the weak checksum by chance can be anything, so
// it is kept within the channel's range.
int32_t RawChannel(double value) {
    if (!(value == value)) return 0;
    if (value >= static_cast<double>(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    if (value <= static_cast<double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

uint8_t SrsChecksum(std::span<const uint8_t> c) {
    return static_cast<uint8_t>(c[2] + c[3] + c[4] + c[5] + c[6]);
}

bool SrsCheckGood(std::span<const uint8_t> c) {
    unsigned weighted = 0;
    for (int k = 2; k <= 6; ++k)
        weighted += static_cast<unsigned>(7 - k) * c[static_cast<size_t>(k)];
    return SrsChecksum(c) == c[7] && static_cast<uint8_t>(~weighted) == c[8];
}

double SrsAngle(SrsVariant variant, uint32_t value) {
    // Read as two's complement: the unsigned reading of a southern or western position
    // would be thousands of degrees, and northern and eastern ones read the same either way.
    const auto v = static_cast<int32_t>(value);
    const bool c34 = variant == SrsVariant::C34;
    const int32_t degreeUnit = c34 ? kC34DegreeUnit : kC50DegreeUnit;
    const double minuteUnit = c34 ? kC34MinuteUnit : kC50MinuteUnit;
    return v / degreeUnit + (v % degreeUnit) / minuteUnit;
}

SrsDecoder::SrsDecoder(const DecoderContext& context, SrsVariant variant)
    : ctx_(context),
      variant_(variant),
      characterBits_(variant == SrsVariant::C34 ? 12 : 10),
      messageSamples_(kSrsMessageCharacters * characterBits_ * kSamplesPerBit) {}

void SrsDecoder::ResetForCaptureStart() {
    // An empty ring holds no message of the last capture to be found again.
    window_.fill(0);
    oneI_ = oneQ_ = zeroI_ = zeroQ_ = 0;
    soft_.fill(0);
    samples_.fill(0);
    n_ = 0;
    slot_ = 0;
    holding_ = false;
    searchFrom_ = 0;
    // Nothing measured by the last flight's sonde belongs to this one.
    latest_ = {};
}

void SrsDecoder::ProcessSample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    ctx_.signalDisplay.raw.Write(s, kDisplayRing);
    ctx_.signalDisplay.processed.Write(s, kDisplayRing);

    // The sample leaving the bit window was taken 20 samples ago: at the same 4800 Hz phase,
    // and 12 steps further on in the 16 of 3000 Hz.
    // (The slot has its own count: 2^32 samples, a day, are no whole number of bits; they are
    // of 3000 Hz periods.)
    const uint32_t n = n_;
    const auto slot = static_cast<size_t>(slot_);
    slot_ = slot_ + 1 == kSamplesPerBit ? 0 : slot_ + 1;
    const auto one = static_cast<size_t>(n % kLongestPeriod);
    const auto oneOld = static_cast<size_t>((n + 12) % kLongestPeriod);
    const size_t zero = slot < 10 ? slot : slot - 10;
    const int32_t old = window_[slot];
    window_[slot] = s;
    samples_[n & kRingMask] = static_cast<int8_t>(s);
    oneI_ += s * kTones.oneCos[one] - old * kTones.oneCos[oneOld];
    oneQ_ += s * kTones.oneSin[one] - old * kTones.oneSin[oneOld];
    zeroI_ += (s - old) * kTones.zeroCos[zero];
    zeroQ_ += (s - old) * kTones.zeroSin[zero];
    const auto square = [](int32_t i, int32_t q) {
        const auto fi = static_cast<float>(i);
        const auto fq = static_cast<float>(q);
        return fi * fi + fq * fq;
    };
    soft_[n & kRingMask] = std::sqrt(square(oneI_, oneQ_)) - std::sqrt(square(zeroI_, zeroQ_));
    n_ = n + 1;

    // A message whose start is this far back has all its bits in the ring, with room for a
    // slow clock.
    const uint32_t h = n - static_cast<uint32_t>(messageSamples_ + 3 * kSamplesPerBit);
    if (n < static_cast<uint32_t>(messageSamples_ + 3 * kSamplesPerBit)) return;
    if (static_cast<int32_t>(h - searchFrom_) >= 0) {
        int errors = 0;
        const float score = HeaderScore(h, errors);
        if (errors <= kHeaderErrors && score > 0 && (!holding_ || score > bestScore_)) {
            if (!holding_) holdLeft_ = kHoldSamples;
            holding_ = true;
            bestScore_ = score;
            bestStart_ = h;
        }
    }
    if (holding_ && --holdLeft_ <= 0) {
        holding_ = false;
        searchFrom_ = ReadMessage(bestStart_)
                          ? bestStart_ + static_cast<uint32_t>(messageSamples_ - kSamplesPerBit)
                          : bestStart_ + 1;
    }
}

float SrsDecoder::HeaderScore(uint32_t h, int& errors) const {
    // The idle bit, then 00 and FF each as start bit, data bits and stop bits.
    float score = 0;
    errors = 0;
    uint32_t end = h - 1;  // the last sample of the idle bit
    auto bit = [&](float sign) {
        const float v = sign * Soft(end);
        score += v;
        if (v <= 0) ++errors;
        end += kSamplesPerBit;
        return errors <= kHeaderErrors;
    };
    if (!bit(1)) return score;
    for (int c = 0; c < 2; ++c) {
        if (!bit(-1)) return score;
        for (int k = 0; k < kDataBits; ++k)
            if (!bit(c == 0 ? -1.0f : 1.0f)) return score;
        for (int k = kDataBits + 1; k < characterBits_; ++k)
            if (!bit(1)) return score;
    }
    return score;
}

SrsDecoder::Character SrsDecoder::ReadCharacter(uint32_t& start) const {
    // The bit phase that makes the start, data and stop bits most distinct.
    auto fit = [this](uint32_t s) {
        const uint32_t last = s + kSamplesPerBit - 1;
        float m = -Soft(last);
        for (int k = 1; k <= kDataBits; ++k)
            m += std::fabs(Soft(last + static_cast<uint32_t>(k * kSamplesPerBit)));
        for (int k = kDataBits + 1; k < characterBits_; ++k)
            m += Soft(last + static_cast<uint32_t>(k * kSamplesPerBit));
        return m;
    };
    uint32_t best = start;
    float bestFit = fit(start);
    for (int d = -kTimingSearch; d <= kTimingSearch; ++d) {
        const uint32_t s = start + static_cast<uint32_t>(d);
        const float f = fit(s);
        if (f > bestFit) {
            bestFit = f;
            best = s;
        }
    }
    start = best;
    Character c;
    c.start = best;
    const uint32_t last = best + kSamplesPerBit - 1;
    if (Soft(last) > 0) ++c.framingErrors;
    for (int k = 0; k < kDataBits; ++k) {
        const float v = Soft(last + static_cast<uint32_t>((k + 1) * kSamplesPerBit));
        if (v > 0) c.value |= 1 << k;
    }
    for (int k = kDataBits + 1; k < characterBits_; ++k)
        if (Soft(last + static_cast<uint32_t>(k * kSamplesPerBit)) <= 0) ++c.framingErrors;
    return c;
}

namespace {

// Changing tone at sample j (counted from the message's start) turns the phase against the new
// tone's reference by (w1 - w0) j, e^(-i 2 pi 3 j / 80), from 3000 Hz down to 4800 Hz, and back
// the inverse; `skew` is what the receiver's filters add on top, the same at every change.
std::complex<float> Turn(int from, int to, uint32_t j, std::complex<float> skew) {
    if (from == to) return {1, 0};
    const std::complex<float> t = kDrift.turn[(3 * j) % 80] * skew;
    return from == 1 ? t : std::conj(t);
}

}  // namespace

void SrsDecoder::Correlate(uint32_t h, uint32_t start, ToneCorrelations& z) const {
    // Each bit's correlation with both tones, the phase counted from the message's start, so
    // that a tone whose phase runs on across bits gives the same angle in each of them.
    const uint32_t first = start - h;
    for (int b = 0; b < characterBits_; ++b) {
        const uint32_t j0 = first + static_cast<uint32_t>(b * kSamplesPerBit);
        float i1 = 0, q1 = 0, i0 = 0, q0 = 0;
        for (uint32_t j = j0; j < j0 + kSamplesPerBit; ++j) {
            const float x = samples_[(h + j) & kRingMask];
            i1 += x * static_cast<float>(kTones.oneCos[j % 16]);
            q1 -= x * static_cast<float>(kTones.oneSin[j % 16]);
            i0 += x * static_cast<float>(kTones.zeroCos[j % 10]);
            q0 -= x * static_cast<float>(kTones.zeroSin[j % 10]);
        }
        z[static_cast<size_t>(b)] = {{{i0, q0}, {i1, q1}}};
    }
}

std::complex<float> SrsDecoder::Skew(uint32_t h, const Character& nulls, const ToneCorrelations& z0,
                                     const Character& ones, const ToneCorrelations& z1) const {
    // 00: start and data bits on 4800 Hz, then the stop bits on 3000 Hz; FF: the start bit on
    // 4800 Hz, the rest on 3000 Hz. What the phase turns at each change beyond the tones' own
    // drift is the skew.
    auto change = [this](const ToneCorrelations& z, int lowBits, uint32_t first) {
        std::complex<float> low = 0, high = 0;
        for (int b = 0; b < characterBits_; ++b)
            (b < lowBits ? low : high) += z[static_cast<size_t>(b)][b < lowBits ? 0 : 1];
        const uint32_t j = first + static_cast<uint32_t>(lowBits * kSamplesPerBit);
        return high * std::conj(low) * Turn(0, 1, j, {1, 0});
    };
    const std::complex<float> e =
        change(z0, kDataBits + 1, nulls.start - h) + change(z1, 1, ones.start - h);
    const float size = std::abs(e);
    return size > 0 ? e / size : std::complex<float>(1, 0);
}

void SrsDecoder::DecideCoherently(uint32_t h, std::complex<float> skew, Character& c) const {
    // Every value the character can have, at every start near the predicted one, its bits'
    // correlations summed along the phase they would run on: the value and start whose sum is
    // largest are the ones decided. A start a sample off turns the phase at every change of
    // tone, so the start is fitted here on the phase, not on the tones' magnitudes.
    float bestOfAll = -1;
    const uint32_t predicted = c.start;
    ToneCorrelations z;
    for (int d = -kCoherentSearch; d <= kCoherentSearch; ++d) {
        const uint32_t start = predicted + static_cast<uint32_t>(d);
        const uint32_t first = start - h;
        Correlate(h, start, z);
        // The values grown bit by bit, sharing their first bits' sums: after data bit b the
        // 2^b values of bits 0 .. b-1, each with its sum, its phase turn and its last tone.
        std::array<std::complex<float>, 256> sum{};
        std::array<std::complex<float>, 256> turn{};
        std::array<uint8_t, 256> tone{};
        sum[0] = z[0][0];
        turn[0] = {1, 0};
        tone[0] = 0;
        for (int b = 1; b <= kDataBits; ++b) {
            const int have = 1 << (b - 1);
            const uint32_t j = first + static_cast<uint32_t>(b * kSamplesPerBit);
            // The values with this bit 1 go to the upper half, in place from the top down.
            for (int v = have - 1; v >= 0; --v) {
                const auto from = static_cast<size_t>(v);
                for (int next = 1; next >= 0; --next) {
                    const auto to = static_cast<size_t>(v | next << (b - 1));
                    const std::complex<float> t = turn[from] * Turn(tone[from], next, j, skew);
                    const std::complex<float> s =
                        sum[from] + t * z[static_cast<size_t>(b)][static_cast<size_t>(next)];
                    sum[to] = s;
                    turn[to] = t;
                    tone[to] = static_cast<uint8_t>(next);
                }
            }
        }
        // The stop bits: all on 3000 Hz, so one turn before them.
        std::complex<float> stops = 0;
        for (int b = kDataBits + 1; b < characterBits_; ++b)
            stops += z[static_cast<size_t>(b)][1];
        const uint32_t j = first + static_cast<uint32_t>((kDataBits + 1) * kSamplesPerBit);
        for (size_t v = 0; v < 256; ++v) {
            const float m = std::norm(sum[v] + turn[v] * Turn(tone[v], 1, j, skew) * stops);
            if (m > bestOfAll) {
                bestOfAll = m;
                c.value = static_cast<int>(v);
                c.start = start;
            }
        }
    }
}

bool SrsDecoder::ReadMessage(uint32_t h) {
    std::array<uint8_t, kSrsMessageCharacters> m{};
    std::array<Character, kSrsMessageCharacters> chars;
    // The characters as the tones' magnitudes decide them, bit by bit.
    std::array<uint8_t, kSrsMessageCharacters> plain{};
    const int nominal = characterBits_ * kSamplesPerBit;
    int framing = 0;
    std::complex<float> skew(1, 0);
    uint32_t start = h;
    for (int k = 0; k < kSrsMessageCharacters; ++k) {
        const auto i = static_cast<size_t>(k);
        // Where the characters so far put this one: the last one's start and the mean
        // spacing of the data characters (a clock a few tenths of a percent off moves each by
        // less than a sample).
        uint32_t predicted = h + static_cast<uint32_t>(k * nominal);
        if (k >= 2) {
            int drift = 0;
            if (k >= 4) {
                const double spacing =
                    static_cast<int32_t>(chars[i - 1].start - chars[2].start) / (k - 3.0);
                drift = std::clamp(static_cast<int>(std::lround(spacing - nominal)), -1, 1);
            }
            predicted = chars[i - 1].start + static_cast<uint32_t>(nominal + drift);
        }
        start = predicted;
        chars[i] = ReadCharacter(start);
        plain[i] = static_cast<uint8_t>(chars[i].value);
        if (k >= 2) framing += chars[i].framingErrors;
        if (k == 1) {
            ToneCorrelations z0;
            ToneCorrelations z1;
            Correlate(h, chars[0].start, z0);
            Correlate(h, chars[1].start, z1);
            skew = Skew(h, chars[0], z0, chars[1], z1);
        } else if (k >= 2) {
            chars[i].start = predicted;
            DecideCoherently(h, skew, chars[i]);
        }
    }
    for (size_t k = 0; k < m.size(); ++k)
        m[k] = static_cast<uint8_t>(chars[k].value);
    const int framingBits = (kSrsMessageCharacters - 2) * (characterBits_ - kDataBits);
    if (framing > framingBits / kFramingBitsPerError) return false;
    const bool clean = framing == 0 && chars[0].framingErrors == 0 && chars[1].framingErrors == 0 &&
                       m[0] == kFirstCharacter && m[1] == kSecondCharacter;
    m[0] = plain[0] = kFirstCharacter;
    m[1] = plain[1] = kSecondCharacter;
    // A sonde whose tone jumps in phase, or is off its frequency, leaves the bit-by-bit
    // decision as the better one.
    if (!SrsCheckGood(m) && SrsCheckGood(plain)) m = plain;

    if (!SrsCheckGood(m) && !clean) {
        // A message whose framing was not clean either: not worth a line of the log.
        Counted(FrameResult::CheckFailed);
        return true;
    }
    DecodeMessage(m);
    return true;
}

bool SrsDecoder::DecodeMessage(std::span<const uint8_t> c) {
    if (c.size() < kSrsMessageCharacters) return Counted(FrameResult::BadLength), false;
    if (c[0] != kFirstCharacter || c[1] != kSecondCharacter) {
        return Counted(FrameResult::NoSync), false;
    }
    const bool c34 = variant_ == SrsVariant::C34;
    const bool checkGood = SrsCheckGood(c);
    // The C34's messages that fail their check are still logged (marked), but not used.
    Counted(checkGood ? FrameResult::Ok : FrameResult::CheckFailed);
    if (!c34 && !checkGood) return false;

    const int type = c[2];
    const uint32_t v = uint32_t{c[3]} << 24 | uint32_t{c[4]} << 16 | uint32_t{c[5]} << 8 | c[6];
    float single;
    std::memcpy(&single, &v, sizeof single);
    const auto f = static_cast<double>(single);
    const bool accepted = ctx_.running && (checkGood || !c34);
    const auto value = static_cast<int>(v);

    SondeStore& store = ctx_.store;
    CurrentSondeRecord& record = store.record;
    FlightValues& flight = store.flight;
    ChannelSet& raw = store.points.pointPtuRaw[store.points.pointCount];
    const double rawOfF = f * kRawScale + kRawOffset;
    // A float that passed the checksum by chance may be no number at all.
    const bool usable = accepted && std::isfinite(f);
    bool refresh = false;

    std::string text;
    switch (type) {
        case 0:
        case 4:
        case 9:
        case 10:
        case 15:
            if (c34) break;
            text = Format("unk [%02X] %f %i", type, f, value);
            if (accepted && type > 0 && type <= kRawChannels)
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
            break;
        case 2:
        case 8:
            text =
                c34 ? Format("unk [%02X] %f", type, f) : Format("unk [%02X] %f %i", type, f, value);
            if (accepted) raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
            break;
        case kTypePressure: {
            const double p = c34 && !latest_.noPressure ? f : 0;
            text = Format("press %6.1f hPa", p);
            if (accepted && std::isfinite(p)) {
                raw[0] = RawChannel(p * kRawScale);
                latest_.pressure = p;
                record.pressure = p;
                record.pressurealt = PressureAltitude(p);
                refresh = c34;
            }
            break;
        }
        case 3:
        case 5:
        case 6:
            text = Format("temp %6.1f %cC", f, kDegreeSign);
            if (usable) {
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
                latest_.temperature = f;
                record.temperature = f;
            }
            break;
        case kTypeDewPoint:
            text = Format("dewpt %6.1f %cC", f, kDegreeSign);
            if (usable) {
                raw[static_cast<size_t>(type - 1)] = RawChannel(rawOfF);
                const double humidity =
                    100 * VapourPressure(f) / VapourPressure(latest_.temperature);
                if (std::isfinite(humidity)) {
                    latest_.humidity = humidity;
                    record.relativehumidity = humidity;
                }
                record.dewpoint = Format("%3.1lf%cC", f, kDegreeSign);
                refresh = true;
            }
            break;
        case kTypeHumidity:
            if (c34) break;
            text = Format("RH %6.1f %%", f);
            if (std::isfinite(f)) {
                latest_.humidity = f;
                record.relativehumidity = f;
                refresh = true;
            }
            break;
        case kTypeDate:
            text = Format("date %02d-%02d-%02d", static_cast<int>(v % 100),
                          static_cast<int>(v / 100 % 100), static_cast<int>(v / 10000));
            break;
        case kTypeTime: {
            const auto hours = static_cast<int>(v / 10000);
            const auto minutes = static_cast<int>(v / 100 % 100);
            const auto seconds = static_cast<int>(v % 100);
            text = Format("time %02d:%02d:%02d", hours, minutes, seconds);
            // Logged as received, but a time no clock shows is not the points' time.
            const bool clockTime = hours < 24 && minutes < 60 && seconds < 60;
            if (accepted && clockTime) {
                latest_.timeOfDayMs = (hours * 3600 + minutes * 60 + seconds) * 1000;
                record.hardware = c34 ? "SRS-C34" : "SRS-C50";
                record.frame = 0;
                record.frameOf = 0;
                record.dateTime = Format("%02d:%02d:%02d", hours, minutes, seconds);
                refresh = true;
            }
            break;
        }
        case kTypeLatitude:
        case kTypeLongitude: {
            const double angle = SrsAngle(variant_, v);
            text = Format(type == kTypeLatitude ? "lat %11.5lf" : "lon %11.5lf", angle);
            const double limit = type == kTypeLatitude ? kMaxLatitude : kMaxLongitude;
            // A value beyond the globe passed the checksum by chance: no position.
            if (accepted && std::fabs(angle) <= limit) {
                if (type == kTypeLatitude) {
                    flight.lastGoodPosition.latitude = angle;
                    record.latitude = angle;
                } else {
                    flight.lastGoodPosition.longitude = angle;
                    record.longitude = angle;
                }
                refresh = true;
            }
            break;
        }
        case kTypeAltitude:
            text = Format("alt %7.1lf m", v / 10.0);
            break;
        case kTypeWindSpeed:
            text = Format("wind %7.1lf kts", v / 10.0);
            if (accepted) {
                flight.currentWind.speed = v / 10.0 * kMetresPerSecondPerKnot;
                record.windspeed = flight.currentWind.speed;
                refresh = true;
            }
            break;
        case kTypeWindDirection:
            text = Format("wind %7.1lf %c", v / 10.0, kDegreeSign);
            if (accepted) {
                // The sonde sends where the wind blows to; the store keeps where it comes from.
                double direction = v / 10.0 + kHalfTurn;
                if (direction > kFullTurn) direction -= kFullTurn;
                flight.currentWind.direction = direction;
                record.winddirection = direction;
                refresh = true;
            }
            break;
        case 27:
        case 100:
            text = Format("unk [%02X] %d", type, value);
            break;
        case kTypeEquipment:
            text = Format("equipment  %d", value);
            latest_.noPressure = NoPressureSensor(v) ? 1 : 0;
            break;
        default:
            break;
    }

    std::string line = Format("%04X %02X %08X %04X ", kLoggedWord, type, v,
                              static_cast<unsigned>(c[7] << 8 | c[8]));
    line += text;
    line += c34 && !checkGood ? "     bad CRC\n" : "\n";
    ctx_.files.Append(c34 ? SessionFile::SrsC34Log : SessionFile::SrsC50Log, line);

    if (type == kTypeAltitude && accepted) {
        StorePoint(v / 10.0);
    } else if (refresh) {
        ctx_.publisher.RefreshInfoWindow();
    }
    return true;
}

void SrsDecoder::StorePoint(double altitude) {
    SondeStore& store = ctx_.store;
    FlightValues& flight = store.flight;

    flight.lastGoodPosition.height = altitude;
    store.calibration.calibrationMissing = 0;
    const GeoPosition& position = flight.lastGoodPosition;
    DecodedFix fix;
    PointSlot& point = fix.StartPoint(store.points, store.points.pointCount);
    point.frameNumber = 0;
    point.gpsTowMs = latest_.timeOfDayMs;
    point.hourOfDay = latest_.timeOfDayMs / 3600000.0;
    point.lat = position.latitude;
    point.lon = position.longitude;
    point.height = altitude;
    point.residual = kDecoderResidual;
    point.windDir = flight.currentWind.direction;
    point.windSpeed = flight.currentWind.speed;
    point.temperature = latest_.temperature;
    point.humidity = latest_.humidity;
    point.pressure = latest_.pressure;
    // These sondes send no vertical speed, and a climb left behind by another decoder's
    // flight says nothing of this one.
    point.climb = 0;
    // The point carries the newest position, and no auxiliary block: no flag keeps the value
    // of an earlier flight.
    point.SetBlockFlags(true, true, true, true, true, false);

    CurrentSondeRecord& record = fix.StartRecord(store.record);
    record.altitude = altitude;
    record.blockFlags = kRecordBlockFlags;
    record.calibrationMissing = 0;
    record.auxWord = 0;
    flight.lastFrameTime = ctx_.clock.now();

    fix.SetPosition({position.latitude, position.longitude, altitude},
                    {flight.currentWind.direction, flight.currentWind.speed, 0},
                    flight.landingPrediction);
    fix.pressure = latest_.pressure;
    fix.temperature = latest_.temperature;
    fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = true;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
}

namespace {

template <SrsVariant Variant>
std::unique_ptr<SampleDecoder> MakeSrs(const DecoderContext& context) {
    return std::make_unique<SrsDecoder>(context, Variant);
}

}  // namespace

constinit const FamilyDescriptor kSrsC34Family{
    .mode = DecoderMode::SrsC34,
    .cliName = "c34",
    .familyName = "SRS-C34",
    .startCommandText = "Start SRS-C34 decoding",
    .infoCaption = "Processing SRS-C34 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeSrs<SrsVariant::C34>,
    .sourceFolder = "srs",
    .displays = {{DisplayFamily::SrsC34}, 1},
    .plotMenus = {.channels = true, .automatic = true},
    .startMenuOrder = 9,
};

constinit const FamilyDescriptor kSrsC50Family{
    .mode = DecoderMode::SrsC50,
    .cliName = "c50",
    .familyName = "SRS-C50",
    .startCommandText = "Start SRS-C50 decoding",
    .infoCaption = "Processing SRS-C50 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeSrs<SrsVariant::C50>,
    .sourceFolder = "srs",
    .displays = {{DisplayFamily::GeneralDigital}, 1},
    .startMenuOrder = 10,
    .startCommandChecked = true,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace
