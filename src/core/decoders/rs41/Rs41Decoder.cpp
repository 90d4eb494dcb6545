#include "core/decoders/rs41/Rs41Decoder.h"

#include <algorithm>
#include <cstring>

#include "core/decoders/common/TrackRegressions.h"
#include "core/decoders/common/VaisalaCommon.h"
#include "core/decoders/common/VaisalaReedSolomon.h"
#include "core/decoders/rs41/Rs41Ptu.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "core/util/TimeOfWeek.h"

namespace teltrace {

namespace {

constexpr uint8_t kWhitening[64] = {
    0x96, 0x83, 0x3E, 0x51, 0xB1, 0x49, 0x08, 0x98, 0x32, 0x05, 0x59, 0x0E, 0xF9, 0x44, 0xC6, 0x26,
    0x21, 0x60, 0xC2, 0xEA, 0x79, 0x5D, 0x6D, 0xA1, 0x54, 0x69, 0x47, 0x0C, 0xDC, 0xE8, 0x5C, 0xF1,
    0xF7, 0x76, 0x82, 0x7F, 0x07, 0x99, 0xA2, 0x2C, 0x93, 0x7C, 0x30, 0x63, 0xF5, 0x10, 0x2E, 0x61,
    0xD0, 0xBC, 0xB4, 0xB6, 0x06, 0xAA, 0xF4, 0x23, 0x78, 0x6E, 0x3B, 0xAE, 0xBF, 0x7B, 0x4C, 0xC1};

// Sync word 96 12 F8, received least significant bit first: bit k of the window is the
// k-th oldest bit.
constexpr uint32_t kSyncWord = 0xF81296;
constexpr int32_t kCountdownAfterFrame = 250;
// Wrong bits a sync word may have when the frame behind it makes a code word.
constexpr int kMostSyncErrors = 3;
// And the most for which a frame is worth trying with flipped bits, unless it comes a whole
// number of seconds after the newest frame (give or take a few bits of clock error).
constexpr int kMostSyncErrorsToFlip = 1;
constexpr int32_t kBitsPerSecond = 4800;
constexpr int32_t kFrameTimeSlack = 8;
constexpr int32_t kSecondsRemembered = 5;
// Bits searched after a frame before its data has gone by.
constexpr int32_t kBitsOfAFrame = 8 * kRs41FrameBytes - kCountdownAfterFrame;
constexpr int32_t kEdgeLevel = 50;
constexpr int kEdgeSpan = 7;

// Blocks: first data byte, data length (the check follows the data).
struct Block {
    int first;
    int length;
};
constexpr Block kStatus{59, 40};
constexpr Block kPtu{103, 42};
constexpr Block kGpsTime{149, 30};
constexpr Block kGpsRaw{183, 89};
constexpr Block kPosition{276, 21};
constexpr Block kAux{301, 21};

constexpr int kFrameNumber = 59;
constexpr int kSerial = 61;
constexpr int kSerialLength = 8;
constexpr int kFragmentNumber = 82;
constexpr int kFragmentData = 83;
constexpr int kPtuChannels = 103;
constexpr int kPressureSensorTemp = 141;
constexpr int kGpsTow = 151;
constexpr int kEcef = 276;
constexpr int kEcefVelocity = 288;
constexpr int kLastFragment = 50;

// The two code words in buffer offsets (frame position - 8): parity at 8 and 32, messages
// interleaved from 56 on to the frame's end.
constexpr int kCodeWordMessage = 56 - kRs41FirstBufferedByte;
constexpr CodeWordLayout kCodeWords[2] = {
    {kCodeWordMessage, 2, (kRs41FrameBytes - kCodeWordMessage + 1) / 2, 0},
    {kCodeWordMessage + 1, 2, (kRs41FrameBytes - kCodeWordMessage) / 2, 24},
};

const VaisalaReedSolomon& CodeWord(int k) {
    static const VaisalaReedSolomon first(kCodeWords[0]);
    static const VaisalaReedSolomon second(kCodeWords[1]);
    return k == 0 ? first : second;
}

constexpr double kNoFixLatitude = 90.0;
constexpr double kDecoderResidual = 0.001;
constexpr double kWindFileQuality = 0.1;

// Reads the frame by its on-air byte positions.
class FrameView {
  public:
    explicit FrameView(const uint8_t* buffer) : b_(buffer) {}
    uint8_t U8(int p) const { return b_[p - kRs41FirstBufferedByte]; }
    const uint8_t* At(int p) const { return b_ + (p - kRs41FirstBufferedByte); }
    uint32_t U16(int p) const { return U8(p) | U8(p + 1) << 8; }
    int32_t U24(int p) const { return U8(p) | U8(p + 1) << 8 | U8(p + 2) << 16; }
    uint32_t U32(int p) const { return U16(p) | U16(p + 2) << 16; }
    int32_t S16(int p) const { return static_cast<int16_t>(U16(p)); }
    int32_t S32(int p) const { return static_cast<int32_t>(U32(p)); }
    bool Good(Block block) const {
        return BlockCheckGood(At(block.first), static_cast<size_t>(block.length));
    }

  private:
    const uint8_t* b_;
};

bool AllBlocksGood(const uint8_t* frameBytes) {
    const FrameView f(frameBytes);
    return f.Good(kStatus) && f.Good(kPtu) && f.Good(kGpsTime) && f.Good(kGpsRaw) &&
           f.Good(kPosition) && f.Good(kAux);
}

}  // namespace

uint8_t Rs41Decoder::WhiteningByte(int position) {
    return kWhitening[position % 64];
}

Rs41Decoder::Rs41Decoder(const DecoderContext& context) : ctx_(context) {
    ResetForCaptureStart();
}

void Rs41Decoder::ResetForCaptureStart() {
    audioIndex_ = 0;
    slicer_.Reset();
    searchedBits_ = kBitsOfAFrame;
    bitsSinceFrame_ = kSecondsRemembered * kBitsPerSecond;
    // The ring keeps its levels; recount them for the incremental minimum and maximum.
    levelCounts_.fill(0);
    for (const int32_t level : audioRing_)
        ++levelCounts_[static_cast<size_t>(level + 128)];
    ringMin_ = 127;
    ringMax_ = -128;
    for (const int32_t level : audioRing_) {
        if (level < ringMin_) ringMin_ = level;
        if (level > ringMax_) ringMax_ = level;
    }
}

void Rs41Decoder::AddToHistogram(int32_t level, int32_t removed) {
    --levelCounts_[static_cast<size_t>(removed + 128)];
    ++levelCounts_[static_cast<size_t>(level + 128)];
    if (level > ringMax_) ringMax_ = level;
    if (level < ringMin_) ringMin_ = level;
    while (levelCounts_[static_cast<size_t>(ringMax_ + 128)] == 0)
        --ringMax_;
    while (levelCounts_[static_cast<size_t>(ringMin_ + 128)] == 0)
        ++ringMin_;
}

int32_t Rs41Decoder::SpeakerEdgeLevel() {
    const int newest = (audioIndex_ + kAudioRing - 1) % kAudioRing;
    auto back = [this, newest](int age) {
        return audioRing_[static_cast<size_t>((newest - age + kAudioRing) % kAudioRing)];
    };
    edgeThreshold_ = (ringMax_ - ringMin_) / 7;
    const int32_t d1 = back(1) - back(1 + kEdgeSpan);
    const int32_t d0 = back(0) - back(kEdgeSpan);
    const int32_t d2 = back(2) - back(2 + kEdgeSpan);
    if (d1 > edgeThreshold_ && d1 >= d0 && d1 >= d2) {
        edgeLevel_ = kEdgeLevel;
    } else if (d1 < -edgeThreshold_ && d1 <= d0 && d1 <= d2) {
        edgeLevel_ = -kEdgeLevel;
    }
    speakerEdgeDisplay_[static_cast<size_t>(newest)] = -edgeLevel_;
    speakerThresholdDisplay_[static_cast<size_t>(newest)] = edgeThreshold_;
    return edgeLevel_;
}

void Rs41Decoder::ProcessRs41Sample(uint8_t sample) {
    int32_t level = static_cast<int32_t>(sample) - 128;
    const auto slot = static_cast<size_t>(audioIndex_);
    audioIndex_ = (audioIndex_ + 1) & (kAudioRing - 1);
    // The raw display ring follows the audio ring slot by slot, so that the loudspeaker
    // traces line up with it.
    ctx_.signalDisplay.raw.entries[slot] = level;
    // Only the loudspeaker path reads the audio ring; its histogram stays true to it either way.
    if (rs41SpeakerAudio) {
        const int32_t removed = audioRing_[slot];
        audioRing_[slot] = level;
        AddToHistogram(level, removed);
        level = SpeakerEdgeLevel();
    }
    if (!slicer_.Feed(level)) return;
    if (bitsSinceFrame_ < kSecondsRemembered * kBitsPerSecond) ++bitsSinceFrame_;
    bool inverted = false;
    if (slicer_.Matches(kSyncWord, inverted)) {
        ExtractFrame(inverted, 0);
        return;
    }
    // A sync word with a few wrong bits is taken where the code can confirm the frame, and
    // not inside the frame just found, whose data would bring such near misses every second.
    if (searchedBits_ < kBitsOfAFrame) {
        ++searchedBits_;
        return;
    }
    if (!ctx_.settings.errorCorrection) return;
    if (const int wrong = slicer_.SyncDistance(kSyncWord, inverted); wrong <= kMostSyncErrors)
        ExtractFrame(inverted, wrong);
}

void Rs41Decoder::ExtractFrame(bool inverted, int syncErrors) {
    // The plain decisions first: a frame whose blocks all pass needs nothing more.
    slicer_.ReadBytes(BitSlicer<kBitRing>::kSyncBits, kRs41FrameBytes, inverted,
                      frameBytes_.data());
    for (int j = 0; j < kRs41FrameBytes; ++j)
        frameBytes_[static_cast<size_t>(j)] ^= WhiteningByte(j + kRs41FirstBufferedByte);
    if (!AllBlocksGood(frameBytes_.data())) DecideFrame(inverted);
    int wordsCorrected = 0;
    // Flipping bits costs thousands of decodings; noise comes within three bits of the sync
    // word about once a second, within one bit about once a minute.
    const bool flipBits = syncErrors <= kMostSyncErrorsToFlip || AtFrameTime();
    rsCorrected_ = CorrectFrame(byteMargins_.data(), wordsCorrected, flipBits);
    // Noise that came close to the sync word makes no code word; nothing was found then, and
    // the search goes on at the next bit.
    if (syncErrors > 0 && wordsCorrected == 0) return;
    frameCorrected_ = true;
    ProcessFrame(frameBytes_.data());
    frameCorrected_ = false;
    slicer_.HoldOff(kCountdownAfterFrame);
    searchedBits_ = 0;
    bitsSinceFrame_ = 0;
}

bool Rs41Decoder::AtFrameTime() const {
    // The bits of the hold-off after a frame are not counted.
    const int32_t bits = bitsSinceFrame_ + kCountdownAfterFrame;
    if (bits >= kSecondsRemembered * kBitsPerSecond) return false;
    const int32_t off = bits % kBitsPerSecond;
    return off <= kFrameTimeSlack || off >= kBitsPerSecond - kFrameTimeSlack;
}

void Rs41Decoder::DecideFrame(bool inverted) {
    // From the sync word's last two bits (both 1) on.
    constexpr int kKnownBits = kFrameBitsBeforeData;
    constexpr int kBits = kKnownBits + 8 * kRs41FrameBytes;
    slicer_.ReadIntegrals(BitSlicer<kBitRing>::kSyncBits - kKnownBits, kBits, inverted,
                          integrals_.data());
    decider_.Decide(integrals_.data(), kBits, 1, 1, bits_.data(), bitMargins_.data());
    for (int j = 0; j < kRs41FrameBytes; ++j) {
        unsigned byte = 0;
        uint16_t weakest = 0xFFFF;
        for (int bit = 0; bit < 8; ++bit) {
            const auto k = static_cast<size_t>(kKnownBits + 8 * j + bit);
            byte |= unsigned{bits_[k]} << bit;
            weakest = std::min(weakest, bitMargins_[k]);
        }
        frameBytes_[static_cast<size_t>(j)] =
            static_cast<uint8_t>(byte) ^ WhiteningByte(j + kRs41FirstBufferedByte);
        byteMargins_[static_cast<size_t>(j)] = weakest;
    }
}

int Rs41Decoder::CorrectFrame(const uint16_t* margins, int& wordsCorrected, bool flipBits) {
    wordsCorrected = 0;
    if (!ctx_.settings.errorCorrection) return 0;
    // Blocks that all pass their checks leave nothing to correct that anything reads.
    if (AllBlocksGood(frameBytes_.data())) {
        wordsCorrected = 2;
        return 0;
    }
    int changed = 0;
    for (int k = 0; k < 2; ++k) {
        CodeWordResult result = CodeWord(k).Correct(frameBytes_.data(), margins);
        if (!result.corrected && margins && flipBits) {
            // With the first word beyond reach the frame will hardly pass whole; the second
            // still gets a smaller try, for the blocks that may pass.
            const int most =
                k == 1 && wordsCorrected == 0 ? kFlippedBitsAfterFailure : kFlippedBits;
            const int count = std::min(most, DoubtfulBits(CodeWord(k)));
            result = CodeWord(k).CorrectFlipping(frameBytes_.data(), doubtful_.data(), count);
        }
        changed += result.changedBytes;
        wordsCorrected += result.corrected ? 1 : 0;
    }
    return changed;
}

int Rs41Decoder::DoubtfulBits(const VaisalaReedSolomon& code) {
    // The least sure bits of the word, kept sorted in a short list.
    std::array<uint16_t, kFlippedBits> margin{};
    int count = 0;
    for (int j = 0; j < kRs41FrameBytes; ++j) {
        if (code.PowerAt(j) < 0) continue;
        for (int bit = 0; bit < 8; ++bit) {
            const uint16_t m = bitMargins_[static_cast<size_t>(kFrameBitsBeforeData + 8 * j + bit)];
            if (count == kFlippedBits && m >= margin[kFlippedBits - 1]) continue;
            int k = count < kFlippedBits ? count++ : kFlippedBits - 1;
            for (; k > 0 && margin[static_cast<size_t>(k - 1)] > m; --k) {
                margin[static_cast<size_t>(k)] = margin[static_cast<size_t>(k - 1)];
                doubtful_[static_cast<size_t>(k)] = doubtful_[static_cast<size_t>(k - 1)];
            }
            margin[static_cast<size_t>(k)] = m;
            doubtful_[static_cast<size_t>(k)] = {j, static_cast<uint8_t>(1u << bit)};
        }
    }
    return count;
}

FrameResult Rs41Decoder::ProcessFrame(const uint8_t* frameBytes) {
    if (frameBytes != frameBytes_.data()) {
        std::memcpy(frameBytes_.data(), frameBytes, kRs41FrameBytes);
    }
    // A code word the correction cannot fix stays as received, and its blocks fail their
    // checks as they would have.
    if (!frameCorrected_) {
        int wordsCorrected = 0;
        rsCorrected_ = CorrectFrame(nullptr, wordsCorrected, false);
    }
    const FrameView f(frameBytes_.data());
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    CurrentSondeRecord& record = store.record;
    const int n = pts.pointCount;
    const int64_t now = ctx_.clock.now();

    // 1. The flight's file names.
    const std::string stem = ctx_.files.Stem();
    flight.missiondatetime = stem.substr(0, 11);

    pts.pointRsCorrected[static_cast<size_t>(n)] = static_cast<int16_t>(rsCorrected_);
    record.rsCorrected = rsCorrected_;

    // 2. Raw log: every frame, whatever its checks say, as corrected.
    ctx_.files.Append(SessionFile::Data, RawFrameLine(frameBytes_.data(), kRs41RawLineEntries));

    // 3. Block checks.
    const bool statusOk = f.Good(kStatus);
    const bool ptuOk = f.Good(kPtu);
    const bool gpsTimeOk = f.Good(kGpsTime);
    const bool gpsRawOk = f.Good(kGpsRaw);
    const bool positionCheckOk = f.Good(kPosition);
    const bool auxOk = f.Good(kAux);
    pts.SetBlockFlags(n, statusOk, ptuOk, gpsTimeOk, gpsRawOk, positionCheckOk, auxOk);
    const std::string auxHex = HexText(f.At(kAux.first), static_cast<size_t>(kAux.length));
    pts.pointAuxHex[static_cast<size_t>(n)] = auxOk ? auxHex : std::string();

    // 4. Frame number, whatever the status check says.
    const int32_t frameNumber = static_cast<int32_t>(f.U16(kFrameNumber));
    pts.pointFrameNumber[n] = frameNumber;

    // 5. Serial number.
    TakeSerial(store, n, SerialField(f.At(kSerial), kSerialLength), statusOk);

    // 6. Calibration fragment.
    const int fragment = f.U8(kFragmentNumber);
    if (statusOk && fragment <= kLastFragment) {
        store.calibration.StoreFragment(fragment, f.At(kFragmentData));
        if (fragment == 0) {
            record.txfreq = Rs41Frequency(store.calibration);
            flight.frequencyText = Format("[%1.2lfMHz]", record.txfreq);
        }
        if (fragment == rs41cal::kNoPressureFragment) {
            rs41NoPressureSensor = Rs41FragmentSaysNoPressureSensor(f.At(kFragmentData)) ? 1 : 0;
        }
    }

    // 7. GPS time of day.
    if (gpsTimeOk && replaying_) replayTowMs_ = f.U32(kGpsTow);
    const uint32_t towMs = gpsTimeOk ? f.U32(kGpsTow) : replaying_ ? replayTowMs_ : 0;
    pts.pointGpsTowMs[n] = static_cast<int32_t>(towMs);
    const TimeOfWeek time = SplitTimeOfWeek(towMs);
    pts.pointHourOfDay[n] = time.hourOfDay;

    // 8. Position and wind.
    double verticalSpeed = 0;
    if (positionCheckOk) {
        const Geodetic g = EcefToGeodetic(f.S32(kEcef) / 100.0, f.S32(kEcef + 4) / 100.0,
                                          f.S32(kEcef + 8) / 100.0);
        if (g.latitude > kNoFixLatitude) {
            pts.pointPositionOk[n] = 0;  // the all-zero position of a sonde without fix
        } else {
            pts.pointLat[n] = g.latitude;
            pts.pointLon[n] = g.longitude;
            pts.pointHeight[n] = g.height;
            pts.pointResidual[n] = kDecoderResidual;
            // The sonde's own velocity: the track's regressions need many points before they
            // say anything, and the window shows it as the vertical speed.
            verticalSpeed =
                EcefVelocityToLocal(f.S16(kEcefVelocity) / 100.0, f.S16(kEcefVelocity + 2) / 100.0,
                                    f.S16(kEcefVelocity + 4) / 100.0, g.latitude, g.longitude)
                    .up;
            const WindVector wind = ctx_.regressions.ComputeWind(n);
            pts.pointWindDir[n] = wind.direction;
            pts.pointWindSpeed[n] = wind.speed;
            pts.pointClimb[n] = wind.climb;
            flight.currentWind = wind;
            ctx_.files.Append(
                SessionFile::Wind,
                Format("%5d%12.5lf %12.5lf %10.3lf %12.5lf %6.2lf %6.1lf %6.1lf "
                       "%02d:%02d:%02.0lf\n",
                       n, g.latitude, g.longitude, g.height, kWindFileQuality, wind.speed,
                       wind.direction, wind.climb, time.hours, time.minutes, time.seconds));
        }
    }
    const bool positionOk = pts.pointPositionOk[n] != 0;

    // 9. Raw PTU values, whatever the PTU check says.
    ChannelSet& channels = pts.pointPtuRaw[n];
    for (int k = 0; k < 12; ++k)
        channels[static_cast<size_t>(k)] = f.U24(kPtuChannels + 3 * k);
    pts.pointPtuAux[n] = f.S16(kPressureSensorTemp);

    // 10. Pressure.
    const bool calibrated = store.calibration.Complete();
    const double sensorPressure =
        Rs41SensorPressure(store.calibration, channels, pts.pointPtuAux[n]);
    if (sensorPressure < flight.minPressure && sensorPressure != 0 &&
        PlausibleAtmospheric(Atmospheric::Pressure, sensorPressure) && ptuOk && calibrated) {
        flight.minPressure = sensorPressure;
        flight.burstPoint = n;
    }
    // Until every awaited fragment is in, the formulas run on coefficients that are partly
    // zero: the point's measurements are unknown, not the numbers they would give.
    pts.pointPressure[n] = rs41NoPressureSensor ? PressureFromHeight(pts.pointHeight[n])
                           : calibrated         ? sensorPressure
                                                : kUnknownValue;

    // 11. Temperatures and humidity.
    if (calibrated) {
        pts.pointTemperature[n] = Rs41Temperature(store.calibration, channels);
        pts.pointHumiditySensorTemp[n] = Rs41HumiditySensorTemp(store.calibration, channels);
        pts.pointHumidity[n] =
            Rs41Humidity(store.calibration, channels, pts.pointPressure[n], pts.pointTemperature[n],
                         pts.pointHumiditySensorTemp[n]);
    } else {
        pts.pointTemperature[n] = pts.pointHumiditySensorTemp[n] = pts.pointHumidity[n] =
            kUnknownValue;
    }

    // 12. Climb rate, once the calibration is complete.
    if (calibrated) ctx_.regressions.ComputeClimbRate(n);

    // 13. The newest good position; it aims the finder.
    DecodedFix fix;
    if (statusOk && positionOk) {
        record.latitude = pts.pointLat[n];
        record.longitude = pts.pointLon[n];
        record.altitude = pts.pointHeight[n];
        record.residual = pts.pointResidual[n];
        record.windspeed = pts.pointWindSpeed[n];
        record.winddirection = pts.pointWindDir[n];
        record.vspeed = verticalSpeed;
        flight.lastGoodPosition = {pts.pointLat[n], pts.pointLon[n], pts.pointHeight[n]};
        flight.lastGoodPositionTime = now;
        fix.toFinder = true;
        fix.landing = flight.landingPrediction;
    }

    // 14. NMEA output, and 15. the live Google Earth document, whose measurements are unknown
    // until the calibration is complete.
    fix.position = {pts.pointLat[n], pts.pointLon[n], pts.pointHeight[n]};
    fix.speed = pts.pointWindSpeed[n];
    fix.direction = pts.pointWindDir[n];
    fix.climb = pts.pointClimb[n];
    fix.pressure = calibrated ? pts.pointPressure[n] : kUnknownValue;
    fix.temperature = calibrated ? pts.pointTemperature[n] : kUnknownValue;
    fix.toNmea = statusOk && gpsTimeOk;
    fix.toLiveKml = statusOk && ptuOk && gpsTimeOk;

    // 16. Identity and time of the record.
    if (statusOk) {
        record.hardware = flight.sondeserial;
        record.frame = frameNumber;
        record.frameOf = 0;
        flight.lastFrameNumber = frameNumber;
        if (const std::string text = WeekdayTimeText(time); !text.empty()) record.dateTime = text;
    }

    // 17. Calibrated measurements and the PTU file.
    if (ptuOk && calibrated) {
        record.pressure = pts.pointPressure[n];
        record.pressurealt = PressureAltitude(record.pressure);
        record.temperature = pts.pointTemperature[n];
        record.relativehumidity = pts.pointHumidity[n];
        record.dewpoint = DewPointText(record.temperature, record.relativehumidity);
        record.rateofclimb = flight.climbRate;
        flight.currentWind.climb = flight.climbRate;
        const CalendarTime utc = ctx_.clock.utc(now);
        fix.AddLine(
            SessionFile::Ptu,
            Format("%5d, %s, %s, %s, %6.0lf, %5.1lf, %4.0lf, %s "
                   "%04d-%02d-%02d %02d:%02d:%02d UTC\n",
                   statusOk ? frameNumber : 0,
                   MeasurementField(Atmospheric::Pressure, record.pressure, 7, 1).c_str(),
                   MeasurementField(Atmospheric::Temperature, record.temperature, 6, 1).c_str(),
                   MeasurementField(Atmospheric::Humidity, record.relativehumidity, 4, 0).c_str(),
                   positionOk ? pts.pointHeight[n] : 0.0, positionOk ? pts.pointWindSpeed[n] : 0.0,
                   positionOk ? pts.pointWindDir[n] : 0.0, auxOk ? auxHex.c_str() : "", utc.year,
                   utc.month, utc.day, utc.hour, utc.minute, utc.second));
    }

    // 18. Auxiliary data, block flags, calibration progress; repaint the window.
    record.auxData = auxOk ? auxHex : std::string();
    record.auxValue = 0;
    record.blockFlags = (statusOk ? 1 : 0) | (ptuOk ? 2 : 0) | (gpsTimeOk ? 4 : 0) |
                        (gpsRawOk ? 8 : 0) | (positionOk ? 16 : 0) | (auxOk ? 32 : 0);
    record.calibrationMissing = store.calibration.calibrationMissing;
    fix.refreshInfoWindow = true;

    // 19. Ground track; only a position that passed its check belongs in the track.
    if (positionOk) {
        fix.AddLine(SessionFile::Track,
                    Format("%5d%12.5lf %12.5lf %10.3lf %12.5lf %02d:%02d:%02.0lf\n", n,
                           pts.pointLat[n], pts.pointLon[n], pts.pointHeight[n], 0.0, time.hours,
                           time.minutes, time.seconds));
    }

    // 20. Done: the point counter moves last.
    flight.lastFrameTime = now;
    fix.point = n;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    // The auxiliary block is optional; a position refused as impossible is no good frame.
    if (!(statusOk && ptuOk && gpsTimeOk && gpsRawOk && positionCheckOk))
        return Counted(FrameResult::CheckFailed);
    return Counted(positionOk ? FrameResult::Ok : FrameResult::Implausible);
}

void Rs41Decoder::ReplayStarting(const std::string& /*path*/) {
    replayTowMs_ = 0;
}

std::optional<FrameResult> Rs41Decoder::ReplayLine(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    if (!ReadRawFrameLine(line, frameBytes_)) return std::nullopt;
    replaying_ = true;
    const FrameResult result = ProcessFrame(frameBytes_.data());
    replaying_ = false;
    return result;
}

constinit const FamilyDescriptor kRs41Family{
    .mode = DecoderMode::Rs41,
    .cliName = "rs41",
    .familyName = "Vaisala RS41",
    .startCommandText = "Start RS41 digital sonde decoding",
    .infoCaption = "Processing Vaisala RS41 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<Rs41Decoder>,
    .sourceFolder = "rs41",
    .displays = {{DisplayFamily::Rs41}, 1},
    .plotMenus = {.channels = true, .automatic = true, .defaults = true},
    .autoPlotChannels = kPlotSlots,
    .track = {.windNeedsPosition = true, .climbFrom = ClimbFrom::GpsHeight},
    .speakerAudio = true,
    .speakerStartText = "Start RS41 from spkr audio",
    .startMenuOrder = 4,
    .gpsTracking = true,
    .replayNamesWindow = true,
    .exportsPtuChannels = true,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace
