#include "core/decoders/rs92/Rs92FrameDecoder.h"

#include <algorithm>
#include <cstring>

#include "core/decoders/common/TrackRegressions.h"
#include "core/decoders/common/VaisalaCommon.h"
#include "core/decoders/rs92/Rs92Ptu.h"
#include "core/interfaces/Clock.h"
#include "core/interfaces/UiHost.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"
#include "core/util/TimeOfWeek.h"

namespace teltrace {

namespace {

constexpr uint8_t kHeaderTail[2] = {0x65, 0x10};
constexpr std::string_view kPlainTitle = "Teltrace from Orvane";

struct Block {
    int first;
    int length;
};
constexpr Block kStatus{3, 32};
constexpr Block kPtu{39, 24};
constexpr Block kGps{67, 122};
constexpr int kAuxFirst = 193;

constexpr int kFrameNumber = 3;
constexpr int kSerial = 5;
constexpr int kSerialLength = 10;
constexpr int kFragmentNumber = 18;
constexpr int kFragmentData = 19;
constexpr int kPtuChannels = 39;
constexpr int kRs92Channels = 8;
constexpr int kGpsTow = 67;
constexpr int kSatelliteNumbers = 73;
constexpr int kChannelStatus = 81;
constexpr int kSatelliteRecords = 93;
constexpr int kSatelliteRecordBytes = 8;
constexpr int kReceiverChannels = 12;
constexpr int kAuxValue = 195;

// Fragment n marks bit n mod 32; fragment 31 completes the upper half in one step.
constexpr int kMaskBits = 32;
constexpr int kUpperHalfFragment = 31;
constexpr uint64_t kLowerHalf = 0x00000000FFFFFFFFULL;

uint32_t U16(const uint8_t* f, int v) {
    return f[v] | uint32_t{f[v + 1]} << 8;
}
uint32_t U24(const uint8_t* f, int v) {
    return U16(f, v) | uint32_t{f[v + 2]} << 16;
}
uint32_t U32(const uint8_t* f, int v) {
    return U16(f, v) | U16(f, v + 2) << 16;
}
uint64_t U64(const uint8_t* f, int v) {
    return U32(f, v) | uint64_t{U32(f, v + 4)} << 32;
}
bool Good(const uint8_t* f, Block b) {
    return BlockCheckGood(f + b.first, static_cast<size_t>(b.length));
}

}  // namespace

Rs92FrameDecoder::Rs92FrameDecoder(const DecoderContext& context, const Rs92Variant& variant)
    : ctx_(context), variant_(variant), code_(variant.codeWord) {}

CodeWordResult Rs92FrameDecoder::Prepare(uint8_t* out, const uint8_t* frame, size_t length,
                                         const uint16_t* margins) const {
    // Whatever a short frame did not bring reads as zeros, which no block check accepts,
    // rather than as the previous frame's bytes.
    const size_t kept = std::min(length, size_t{kRs92MaxFrameBytes});
    if (frame != out) std::memmove(out, frame, kept);
    std::fill(out + kept, out + kRs92MaxFrameBytes, 0);
    // A code word beyond the code's reach stays as received and fails its checks as before.
    if (!ctx_.settings.errorCorrection) return {};
    // Bytes a short frame did not bring are the least sure of all.
    std::array<uint16_t, kRs92MaxFrameBytes> sure{};
    const bool hints = margins || kept < sure.size();
    if (margins) {
        std::copy_n(margins, kept, sure.begin());
    } else {
        std::fill_n(sure.begin(), kept, uint16_t{1});
    }
    return code_.Correct(out, hints ? sure.data() : nullptr);
}

bool Rs92FrameDecoder::HeaderMatches(const uint8_t* f) const {
    return f[0] == variant_.headerFirstByte && f[1] == kHeaderTail[0] && f[2] == kHeaderTail[1];
}

bool Rs92FrameDecoder::WouldPass(const uint8_t* frame, size_t length,
                                 const uint16_t* margins) const {
    std::array<uint8_t, kRs92MaxFrameBytes> f;
    Prepare(f.data(), frame, length, margins);
    return HeaderMatches(f.data()) && Good(f.data(), kStatus) && Good(f.data(), kPtu) &&
           Good(f.data(), kGps) && Good(f.data(), {kAuxFirst, variant_.auxLength});
}

void Rs92FrameDecoder::ReplayStarting(const std::string& /*path*/) {
    replayLength_ = 0;
}

std::optional<FrameResult> Rs92FrameDecoder::ReplayLine(std::string_view line) {
    if (line.size() < 3) return std::nullopt;
    const std::optional<size_t> read = ReadRawFrameLine(line, replayBytes_);
    if (!read) return std::nullopt;
    replayLength_ = std::max(replayLength_, *read);
    return ProcessFrame(replayBytes_.data(), replayLength_);
}

FrameResult Rs92FrameDecoder::ProcessFrame(const uint8_t* frame, size_t length,
                                           const uint16_t* margins) {
    rsCorrected_ = Prepare(frame_.data(), frame, length, margins).changedBytes;
    const uint8_t* f = frame_.data();

    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    CurrentSondeRecord& record = store.record;
    const int n = pts.pointCount;
    const int64_t now = ctx_.clock.now();

    // 1. The flight's file names.
    flight.missiondatetime = ctx_.files.Stem().substr(0, 11);

    // 2. Only a frame with the expected header counts; its raw line goes to the data file
    // (a file that cannot be written is skipped, the frame is still decoded).
    if (!HeaderMatches(f)) {
        ctx_.ui.setMainTitle(kPlainTitle);
        return Counted(FrameResult::NoSync);
    }
    pts.pointRsCorrected[static_cast<size_t>(n)] = static_cast<int16_t>(rsCorrected_);
    record.rsCorrected = rsCorrected_;
    // The raw line holds the frame as corrected.
    ctx_.files.Append(SessionFile::Data,
                      RawFrameLine(f, static_cast<size_t>(variant_.rawLineBytes)));

    // 3. Block checks.
    const Block aux{kAuxFirst, variant_.auxLength};
    const bool statusOk = Good(f, kStatus);
    const bool ptuOk = Good(f, kPtu);
    const bool gpsOk = Good(f, kGps);
    const bool auxOk = Good(f, aux);
    pts.pointStatusOk[n] = statusOk;
    pts.pointPtuOk[n] = ptuOk;
    pts.pointGpsTimeOk[n] = gpsOk;
    pts.pointGpsRawOk[n] = auxOk;
    // The position comes from the GPS solution, which sets these itself.
    pts.pointPositionOk[n] = 0;
    pts.pointAuxOk[n] = 0;

    // 4. Frame number and serial.
    const auto frameNumber = static_cast<int32_t>(U16(f, kFrameNumber));
    pts.pointFrameNumber[n] = frameNumber;
    TakeSerial(store, n, SerialField(f + kSerial, kSerialLength), statusOk);

    // 5. Calibration.
    const int fragment = f[kFragmentNumber];
    if (statusOk && fragment <= variant_.lastFragment) {
        CalibrationStore& cal = store.calibration;
        cal.calibrationMissing &= ~(uint64_t{1} << (fragment % kMaskBits));
        if (fragment == kUpperHalfFragment) cal.calibrationMissing &= kLowerHalf;
        cal.StoreFragmentBytes(fragment, f + kFragmentData);
        if (fragment == 0) {
            record.txfreq = Rs92Frequency(cal);
            flight.frequencyText = Format("[%1.2lfMHz]", record.txfreq);
            frameLimit_ = Rs92FrameLimit(cal);
        }
    }

    // 6. GPS time, whatever the GPS check says.
    const uint32_t towMs = U32(f, kGpsTow);
    pts.pointGpsTowMs[n] = static_cast<int32_t>(towMs);
    const TimeOfWeek time = SplitTimeOfWeek(towMs);
    pts.pointHourOfDay[n] = time.hourOfDay;

    // 7. Raw PTU channels.
    ChannelSet& channels = pts.pointPtuRaw[n];
    for (int k = 0; k < kRs92Channels; ++k) {
        channels[static_cast<size_t>(k)] = static_cast<int32_t>(U24(f, kPtuChannels + 3 * k));
    }

    // 8. The measurements of this point.
    const double pressure = Rs92Pressure(store, n);
    const double pressureAltitude = PressureAltitude(pressure);
    const double humidity = Rs92Humidity(store, n);
    const double temperature = Rs92Temperature(store, n);

    // 9. Climb rate, once the calibration is complete.
    const bool calibrated = store.calibration.Complete();
    if (calibrated) ctx_.regressions.ComputeClimbRate(n);

    // 10. Satellites and the auxiliary value.
    for (int k = 0; k < kReceiverChannels; ++k) {
        const auto c = static_cast<size_t>(k);
        const uint32_t word = U16(f, kSatelliteNumbers + 2 * (k / 3));
        pts.pointSatNumber[n][c] = static_cast<int32_t>((word >> (5 * (k % 3))) & 0x1F);
        const uint8_t status = f[kChannelStatus + k];
        pts.pointSatLevel[n][c] = (status & 0x0F) == 0x0F ? status >> 4 : 0;
        const int at = kSatelliteRecords + kSatelliteRecordBytes * k;
        pts.pointGpsRaw32[n][c] = static_cast<int32_t>(U32(f, at));
        pts.pointGpsRaw24[n][c] = static_cast<int32_t>(U24(f, at + 4));
        pts.pointGpsRaw8[n][c] = f[at + 7];
    }
    const uint64_t auxValue = U64(f, kAuxValue);
    pts.pointAux64[n] = static_cast<int64_t>(auxValue);

    // 11. The position solution, when it is armed.
    const bool armed = ctx_.rawGps && ctx_.rawGps->Armed();
    if (armed) ctx_.rawGps->SolveFrame(n);

    // 12. Identity and time of the record.
    if (statusOk) {
        record.hardware = flight.sondeserial;
        record.frame = frameNumber;
        record.frameOf = frameLimit_;
        flight.lastFrameNumber = frameNumber;
        if (const std::string text = WeekdayTimeText(time); !text.empty()) record.dateTime = text;
    }

    // 13. Calibrated measurements and the PTU file; a value the atmosphere does not allow is
    // kept out of the file (an empty column) and shows as unknown.
    DecodedFix fix;
    if (ptuOk && calibrated) {
        record.pressure = pressure;
        record.pressurealt = pressureAltitude;
        record.temperature = temperature;
        record.relativehumidity = humidity;
        record.dewpoint = DewPointText(temperature, humidity);
        record.rateofclimb = flight.climbRate;
        const bool located = gpsOk && armed;
        const CalendarTime utc = ctx_.clock.utc(now);
        fix.AddLine(
            SessionFile::Ptu,
            Format("%5d,%s,%s,%s,%6.0lf,%5.1lf,%4.0lf%c%016llX %04d-%02d-%02d "
                   "%02d:%02d:%02d UTC\n",
                   statusOk ? frameNumber : 0,
                   MeasurementField(Atmospheric::Pressure, pressure, 7, 1).c_str(),
                   MeasurementField(Atmospheric::Temperature, temperature, 6, 1).c_str(),
                   MeasurementField(Atmospheric::Humidity, humidity, 4, 0).c_str(),
                   located ? pts.pointHeight[n] : 0.0, located ? pts.pointWindSpeed[n] : 0.0,
                   located ? pts.pointWindDir[n] : 0.0, variant_.commaBeforeAux ? ',' : ' ',
                   static_cast<unsigned long long>(auxOk ? auxValue : 0), utc.year, utc.month,
                   utc.day, utc.hour, utc.minute, utc.second));
    }

    // 14. Auxiliary value, block flags, calibration progress; repaint the window.
    record.auxValue = auxOk ? static_cast<int64_t>(auxValue) : 0;
    record.auxWord = auxOk ? auxValue : 0;
    record.blockFlags = (statusOk ? 1 : 0) | (ptuOk ? 2 : 0) | (gpsOk ? 4 : 0) | (auxOk ? 8 : 0);
    record.calibrationMissing = store.calibration.calibrationMissing;

    // 15. Done: the point counter moves last. The position outputs are the solution's.
    flight.lastFrameTime = now;
    fix.refreshInfoWindow = true;
    fix.point = n;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
    // Short when the frame ended before the blocks every frame needs (the aux block may be
    // missing).
    if (length < static_cast<size_t>(kAuxFirst)) return Counted(FrameResult::BadLength);
    return Counted(statusOk && ptuOk && gpsOk ? FrameResult::Ok : FrameResult::CheckFailed);
}

}  // namespace teltrace
