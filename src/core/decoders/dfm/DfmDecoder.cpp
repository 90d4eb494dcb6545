#include "core/decoders/dfm/DfmDecoder.h"

#include <cmath>
#include <cstdlib>

#include "core/decoders/common/TrackRegressions.h"
#include "core/interfaces/Clock.h"
#include "core/model/DecoderMode.h"
#include "core/model/FixPublisher.h"
#include "core/model/Settings.h"
#include "core/model/SignalDisplay.h"
#include "core/model/SondeStore.h"
#include "core/output/SessionFiles.h"
#include "core/util/NumericHelpers.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr int kDisplayRing = 512;

constexpr int kSyncBits = 16;
constexpr int kConfigDigits = 7;
constexpr int kBlockDigits = 13;
constexpr int kConfigBits = kConfigDigits * 8;
constexpr int kBlockBits = kBlockDigits * 8;
constexpr int kFirstBlockStart = 8;  // character positions of the data blocks in the line
constexpr int kSecondBlockStart = 22;
constexpr int32_t kHoldOffAfterFrame = 8000;  // a sixth of a second
// The sync word shows over a range of sample phases, the first of them at a bit's edge: the
// frame is read at the strongest of the phases from there on, short of a bit (where the
// next bit's phases would begin).
constexpr int kPhaseSearch = 24;
constexpr int kRetryOffset = 3;
// Frames come two or three a second: blocks farther apart than this have a frame lost
// between them, and a cycle is not pieced together across it (0.6 s).
constexpr int32_t kFrameGap = 28800;
constexpr int kConfigValueDigits = 6;
constexpr int kGraphChannels = 6;           // the raw channel graph shows channels 0..5
constexpr uint16_t kCompleteCycle = 0x11F;  // blocks 0, 1, 2, 3, 4 and 8
constexpr double kDecoderResidual = 0.001;
constexpr int32_t kRecordBlockFlags = 15;

constexpr uint8_t kCodeWords[16] = {0x00, 0x1E, 0x2D, 0x33, 0x4B, 0x55, 0x66, 0x78,
                                    0x87, 0x99, 0xAA, 0xB4, 0xCC, 0xD2, 0xE1, 0xFF};
constexpr char kHexDigits[] = "0123456789ABCDEF";

// The thermistor (EPCOS B57540G0502): 5 kOhm at 25 deg C, B = 3260 K fitted over -55..+40 deg C.
constexpr double kThermistorR25 = 5000.0;
constexpr double kKelvin25 = 298.15;
constexpr double kThermistorB = 3260.0;
constexpr double kZeroCelsius = 273.15;
constexpr double kReferenceOhms = 220e3;

// Channels of the DFM-06 family's layout, and the serial channels of the DFM-09 family.
constexpr int kEmptyChannel = 5;
constexpr int kDfm06SerialChannel = 6;
constexpr int kFirstSerialChannel = 0xA;         // DFM-09; B: DFM-17
constexpr int kFirstShiftedSerialChannel = 0xC;  // DFM-09P; D: DFM-17P
constexpr int kLastSerialChannel = 0xD;
constexpr uint32_t kSerialMarkerDigit = 0xC;

struct TemperatureChannels {
    int thermistor, rs, reference;
};
constexpr TemperatureChannels kStandardChannels{0, 3, 4};
constexpr TemperatureChannels kShiftedChannels{1, 5, 6};

// Every code word and the 8 words one bit away from it read as its digit; the words are 4
// bits apart, so these sets never overlap, and everything else reads 'X'.
constexpr std::array<char, 256> kDigitOfWord = [] {
    std::array<char, 256> table{};
    table.fill('X');
    for (int digit = 0; digit < 16; ++digit) {
        const unsigned word = kCodeWords[digit];
        table[word] = kHexDigits[digit];
        for (int bit = 0; bit < 8; ++bit)
            table[(word ^ (1u << bit)) & 0xFF] = kHexDigits[digit];
    }
    return table;
}();

// Start of bit i behind the oldest sample: the integer part of 0.5 + 38.4 i.
constexpr std::array<int16_t, kSyncBits + kDfmFrameBits> kBitStarts = [] {
    std::array<int16_t, kSyncBits + kDfmFrameBits> starts{};
    for (int i = 0; i < kSyncBits + kDfmFrameBits; ++i)
        starts[static_cast<size_t>(i)] = static_cast<int16_t>((384 * i + 5) / 10);
    return starts;
}();

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Digits first .. first + count - 1 of a block as a number; a digit that is none reads 0.
uint32_t HexField(const std::string& text, size_t first, size_t count) {
    uint32_t value = 0;
    for (size_t i = first; i < first + count; ++i) {
        const int digit = i < text.size() ? HexValue(text[i]) : -1;
        value = value << 4 | static_cast<uint32_t>(digit < 0 ? 0 : digit);
    }
    return value;
}

bool Dfm09(int32_t mode) {
    return mode == static_cast<int32_t>(DecoderMode::Dfm09);
}
bool Dfm06(int32_t mode) {
    return mode == static_cast<int32_t>(DecoderMode::Dfm06);
}

}  // namespace

uint8_t DfmCodeWord(int digit) {
    return kCodeWords[digit & 0xF];
}

char DfmCodeWordDigit(uint8_t received) {
    return kDigitOfWord[received];
}

double DfmMeasurement(uint32_t sent) {
    return static_cast<double>(sent & 0xFFFFF) / static_cast<double>(1u << ((sent >> 20) & 0xF));
}

double DfmThermistorTemperature(double thermistorPlusRs, double rs, double reference) {
    if (!(reference > 0)) return std::nan("");
    const double ohms = kReferenceOhms * (thermistorPlusRs - rs) / reference;
    if (!(ohms > 0)) return std::nan("");
    return 1.0 / (1.0 / kKelvin25 + std::log(ohms / kThermistorR25) / kThermistorB) - kZeroCelsius;
}

DfmDecoder::DfmDecoder(const DecoderContext& context) : ctx_(context) {
    ResetForCaptureStart();
}

void DfmDecoder::ResetForCaptureStart() {
    ForgetSonde();
    writeIndex_ = 0;
    holdOff_ = 0;
    // Blocks held from an earlier capture end their cycle at the first frame of this one.
    lastBlockSample_ = sampleCount_ - kFrameGap - 1;
    // The ring keeps its samples; the half-bit sums and bit levels are what it holds.
    bitLevels_.Rebuild();
}

void DfmDecoder::ClearBlockStore() {
    for (std::string& text : blockTexts_)
        text.clear();
    receivedMask_ = 0;
    lastBlockNumber_ = 0;
    ForgetSonde();
}

void DfmDecoder::ForgetSonde() {
    channelsHeld_ = 0;
    dfm06Layout_ = false;
    serialChannel_ = 0;
    serialHalvesHeld_ = 0;
    sondeSerial_.clear();
}

void DfmDecoder::ProcessDfmSample(uint8_t sample) {
    const int32_t s = static_cast<int32_t>(sample) - 128;
    // The raw sample goes into both signal-display rings, which this decoder keeps 512 long.
    ctx_.signalDisplay.raw.Write(s, kDisplayRing);
    ctx_.signalDisplay.processed.Write(s, kDisplayRing);
    DecodeSample(s);
}

size_t DfmDecoder::ProcessBlock(std::span<const uint8_t> samples) {
    const size_t taken = ForEachSample(
        samples, [this](uint8_t sample) { DecodeSample(static_cast<int32_t>(sample) - 128); });
    // Nothing reads the rings while a block is decoded, so they are written once for the block.
    ctx_.signalDisplay.raw.WriteSamples(samples.first(taken), kDisplayRing);
    ctx_.signalDisplay.processed.WriteSamples(samples.first(taken), kDisplayRing);
    return taken;
}

void DfmDecoder::DecodeSample(int32_t s) {
    bitLevels_.Push(writeIndex_, s);
    writeIndex_ = (writeIndex_ + 1) & kRingMask;
    ++sampleCount_;

    if (holdOff_ != 0) {
        --holdOff_;
        return;
    }
    bool inverted = false;
    if (SyncAt(0, inverted)) OnSync(inverted);
}

void DfmDecoder::OnSync(bool inverted) {
    int best = 0;
    int64_t bestStrength = -1;
    for (int phase = 0; phase < kPhaseSearch; ++phase) {
        int64_t strength = 0;
        for (int i = 0; i < kSyncBits; ++i)
            strength += std::abs(BitLevel(phase, i));
        if (strength > bestStrength) {
            bestStrength = strength;
            best = phase;
        }
    }
    // A peak at the end of the range lies beyond it, and a sync word that does not hold at
    // the peak was a chance match half a bit off: the search goes on with the next sample.
    // Noise may turn one of its bits there, which another phase has shown right.
    if (best == kPhaseSearch - 1 || SyncErrors(best, inverted) > 1) return;
    ReadFrame(best, inverted);
}

int32_t DfmDecoder::BitLevel(int phase, int i) const {
    return bitLevels_[writeIndex_ + phase + kBitStarts[static_cast<size_t>(i)]];
}

bool DfmDecoder::SyncAt(int phase, bool& inverted) const {
    auto bit = [this, phase](int i) { return BitLevel(phase, i) > 0; };
    // 45 CF begins with a 0, its inverse BA 30 with a 1: the first bit names the polarity.
    inverted = bit(0);
    for (int i = 1; i < kSyncBits; ++i) {
        const bool expected = (((kDfmSyncWord >> (kSyncBits - 1 - i)) & 1) != 0) != inverted;
        if (bit(i) != expected) return false;
    }
    return true;
}

int DfmDecoder::SyncErrors(int phase, bool inverted) const {
    int errors = 0;
    for (int i = 0; i < kSyncBits; ++i) {
        const bool expected = (((kDfmSyncWord >> (kSyncBits - 1 - i)) & 1) != 0) != inverted;
        errors += (BitLevel(phase, i) > 0) != expected ? 1 : 0;
    }
    return errors;
}

void DfmDecoder::ReadFrame(int phase, bool inverted) {
    // A part (the configuration or a data block) with a code word that reads 'X' at the best
    // phase is read again a little earlier and later: each part is checked on its own.
    char line[kDfmLineLength + 1];
    line[kConfigDigits] = ' ';
    line[kFirstBlockStart + kBlockDigits] = ' ';
    line[kDfmLineLength] = '\n';
    const std::string_view text(line, sizeof line);
    auto good = [&text](int first, int count) {
        return text.substr(static_cast<size_t>(first), static_cast<size_t>(count)).find('X') ==
               std::string_view::npos;
    };
    struct Part {
        int firstBit, columns, firstChar;
    };
    constexpr Part kParts[] = {{0, kConfigDigits, 0},
                               {kConfigBits, kBlockDigits, kFirstBlockStart},
                               {kConfigBits + kBlockBits, kBlockDigits, kSecondBlockStart}};
    const int tries[] = {phase, phase - kRetryOffset, phase + kRetryOffset};
    bool done[3] = {false, false, false};
    for (const int at : tries) {
        if (at < 0) continue;
        for (size_t p = 0; p < 3; ++p) {
            if (done[p]) continue;
            const Part& part = kParts[p];
            // Code word q of a part of `columns` words is the q-th column of its 8 rows.
            for (int q = 0; q < part.columns; ++q) {
                unsigned word = 0;
                for (int row = 0; row < 8; ++row) {
                    const int32_t level =
                        BitLevel(at, kSyncBits + part.firstBit + part.columns * row + q);
                    word = word << 1 | ((inverted ? level <= 0 : level > 0) ? 1u : 0u);
                }
                line[part.firstChar + q] = DfmCodeWordDigit(static_cast<uint8_t>(word));
            }
            done[p] = good(part.firstChar, part.columns);
        }
        if (done[0] && done[1] && done[2]) break;
    }
    // A code word with an error the code detects but cannot correct reads 'X' and makes its
    // block bad (the parser skips it); a frame without a good data block is dropped.
    if (!good(kFirstBlockStart, kBlockDigits) && !good(kSecondBlockStart, kBlockDigits)) {
        Counted(FrameResult::CheckFailed);
        return;
    }
    Counted(text.find('X') == std::string_view::npos ? FrameResult::Ok : FrameResult::CheckFailed);

    if (sampleCount_ - lastBlockSample_ > kFrameGap) EndCycle();
    lastBlockSample_ = sampleCount_;
    ParseLine(text);
    const std::string stem = ctx_.files.Stem();
    ctx_.store.flight.missiondatetime = stem.substr(0, 11);
    ctx_.files.Append(SessionFile::Data, text);
    holdOff_ = kHoldOffAfterFrame;
}

void DfmDecoder::ReplayStarting(const std::string& path) {
    ClearBlockStore();
    const size_t slash = path.find_last_of("/\\");
    replayNamePrefix = slash == std::string::npos ? path : path.substr(slash + 1);
}

std::optional<FrameResult> DfmDecoder::ReplayLine(std::string_view line) {
    if (line.size() != static_cast<size_t>(kDfmLineLength)) return std::nullopt;
    ParseLine(line);
    return Counted(line.find('X') == std::string_view::npos ? FrameResult::Ok
                                                            : FrameResult::CheckFailed);
}

void DfmDecoder::ParseLine(std::string_view line) {
    if (line.size() < static_cast<size_t>(kDfmLineLength)) return;
    const int channel = HexValue(line[0]);
    uint32_t value = 0;
    bool valid = channel >= 0;
    for (int i = 1; i <= kConfigValueDigits && valid; ++i) {
        const int digit = HexValue(line[static_cast<size_t>(i)]);
        valid = digit >= 0;
        value = value << 4 | static_cast<uint32_t>(digit);
    }
    if (valid) TakeConfiguration(channel, value);
    DecodeDataBlock(line.substr(kFirstBlockStart, kBlockDigits));
    DecodeDataBlock(line.substr(kSecondBlockStart, kBlockDigits));
}

void DfmDecoder::TakeConfiguration(int channel, uint32_t value) {
    channelValues_[static_cast<size_t>(channel)] = value;
    channelsHeld_ = static_cast<uint16_t>(channelsHeld_ | 1u << channel);
    if (channel == kEmptyChannel && (value & 0xFFFFF) == 0) dfm06Layout_ = true;
    // Channel 6 of a DFM-09 carries a measurement: only after the empty channel 5 is it the
    // DFM-06's serial number, and only when it reads as decimal digits.
    if (channel == kDfm06SerialChannel && dfm06Layout_) {
        bool decimal = true;
        for (int shift = 0; shift < 4 * kConfigValueDigits; shift += 4)
            decimal = decimal && ((value >> shift) & 0xF) <= 9;
        if (decimal) sondeSerial_ = Format("%06X", value);
    }
    // A DFM-09-family serial channel: "C", 16 bits, and which half they are. The sonde's
    // highest such channel is its serial channel; lower ones may carry the marker digit by
    // chance.
    const uint32_t half = value & 0xF;
    if (channel >= kFirstSerialChannel && channel <= kLastSerialChannel &&
        value >> 20 == kSerialMarkerDigit && half <= 1 && channel >= serialChannel_) {
        if (channel > serialChannel_) {
            serialChannel_ = channel;
            serialHalvesHeld_ = 0;
            sondeSerial_.clear();
        }
        serialHalves_[half] = (value >> 4) & 0xFFFF;
        serialHalvesHeld_ = static_cast<uint8_t>(serialHalvesHeld_ | 1u << half);
        if (serialHalvesHeld_ == 3)
            sondeSerial_ = Format("%u", serialHalves_[0] << 16 | serialHalves_[1]);
    }
}

double DfmDecoder::Temperature(int32_t mode) const {
    // The DFM-09 family measures in two layouts, told by its serial channel; a DFM-06 and a
    // sonde with the empty channel 5 in one.
    const TemperatureChannels* layout = nullptr;
    if (serialChannel_ >= kFirstShiftedSerialChannel) {
        layout = &kShiftedChannels;
    } else if (serialChannel_ != 0 || dfm06Layout_ || Dfm06(mode)) {
        layout = &kStandardChannels;
    }
    if (!layout) return std::nan("");
    const unsigned needed = 1u << layout->thermistor | 1u << layout->rs | 1u << layout->reference;
    if ((channelsHeld_ & needed) != needed) return std::nan("");
    auto measured = [this](int channel) {
        return DfmMeasurement(channelValues_[static_cast<size_t>(channel)]);
    };
    return DfmThermistorTemperature(measured(layout->thermistor), measured(layout->rs),
                                    measured(layout->reference));
}

void DfmDecoder::EndCycle() {
    if ((receivedMask_ & kCompleteCycle) == kCompleteCycle) DecodeCycle();
    for (std::string& text : blockTexts_)
        text.clear();
    receivedMask_ = 0;
}

void DfmDecoder::DecodeDataBlock(std::string_view block) {
    if (block.size() < static_cast<size_t>(kBlockDigits)) return;
    // A block with a digit that did not decode is bad as a whole.
    for (int i = 0; i < kBlockDigits; ++i)
        if (HexValue(block[static_cast<size_t>(i)]) < 0) return;
    const int number = HexValue(block[kBlockDigits - 1]);
    if (number < lastBlockNumber_) EndCycle();
    lastBlockNumber_ = number;
    blockTexts_[static_cast<size_t>(number)].assign(block.substr(0, kBlockDigits));
    receivedMask_ = static_cast<uint16_t>(receivedMask_ | (1u << number));
}

void DfmDecoder::DecodeCycle() {
    SondeStore& store = ctx_.store;
    PointHistory& pts = store.points;
    FlightValues& flight = store.flight;
    const int64_t now = ctx_.clock.now();
    const bool running = ctx_.running;
    const int32_t mode = ctx_.settings.decode;

    const int frameNumber = static_cast<int>(HexField(blockTexts_[0], 6, 2));
    const double seconds = HexField(blockTexts_[1], 8, 4) / 1000.0;
    const double latitude = static_cast<int32_t>(HexField(blockTexts_[2], 0, 8)) / 10000000.0;
    const double speed = HexField(blockTexts_[2], 8, 4) / 100.0;
    const double longitude = static_cast<int32_t>(HexField(blockTexts_[3], 0, 8)) / 10000000.0;
    const double heading = HexField(blockTexts_[3], 8, 4) / 100.0;
    const double altitude = static_cast<int32_t>(HexField(blockTexts_[4], 0, 8)) / 100.0;
    const double climb = static_cast<int16_t>(HexField(blockTexts_[4], 8, 4)) / 100.0;
    const int year = static_cast<int>(HexField(blockTexts_[8], 0, 3));
    const int month = static_cast<int>(HexField(blockTexts_[8], 3, 1));
    const uint32_t dayHourMinute = HexField(blockTexts_[8], 4, 4);
    const int minute = static_cast<int>(dayHourMinute & 0x3F);
    const int hour = static_cast<int>((dayHourMinute >> 6) & 0x1F);
    const int day = static_cast<int>(dayHourMinute >> 11);

    double windDirection = heading + 180;
    while (windDirection > 360)
        windDirection -= 360;
    const double pressure = PressureFromHeight(altitude);
    const bool measured = Dfm06(mode) || Dfm09(mode);
    const double temperature = Temperature(mode);
    const double humidity = std::nan("");

    const std::array<uint32_t, kDfmChannels>& c = channelValues_;
    ctx_.files.AppendLine(
        ctx_.files.InLogDirectory(replayNamePrefix + "debug.txt"),
        Format("%6.0lf %X %X %X %X %X %X\n", altitude, c[0], c[1], c[2], c[3], c[4], c[5]));

    // The point. Beyond the family's own fields it carries what the store's readers look for:
    // the position flag, the pressure converted for it, and the channels for the raw graph
    // (0 for one not yet received). Its serial stays empty: the files' serial is the type's
    // name, the sonde's own number a flight value.
    DecodedFix fix;
    PointSlot& point = fix.StartPoint(pts, pts.pointCount);
    for (int k = 0; k < kGraphChannels; ++k) {
        point.ptuRaw[static_cast<size_t>(k)] =
            (channelsHeld_ >> k & 1) != 0
                ? static_cast<int32_t>(std::lround(DfmMeasurement(c[static_cast<size_t>(k)])))
                : 0;
    }
    point.gpsTowMs = DfmTimeMs(day, hour, minute, seconds);
    point.frameNumber = frameNumber;
    point.lat = latitude;
    point.lon = longitude;
    point.height = altitude;
    point.residual = kDecoderResidual;
    point.windDir = windDirection;
    point.windSpeed = speed;
    if (measured) {
        point.temperature = temperature;
        point.humidity = humidity;
    }
    point.pressure = pressure;
    point.climb = climb;
    point.SetBlockFlags(true, true, true, true, true, false);
    point.serial.clear();
    point.auxHex.clear();
    flight.lastFrameTime = now;

    if (running) {
        CurrentSondeRecord& record = fix.StartRecord(store.record);
        record.hardware = Dfm09(mode) ? "DFM09" : "DFM06";
        if (!sondeSerial_.empty()) record.hardware += "-" + sondeSerial_;
        record.frame = frameNumber;
        record.dateTime =
            Format("%02d%02d%02d %02d:%02d:%06.3lf", year % 100, month, day, hour, minute, seconds);
        record.latitude = latitude;
        record.longitude = longitude;
        record.altitude = altitude;
        record.pressurealt = altitude;
        record.pressure = pressure;
        if (measured) {
            record.temperature = temperature;
            record.relativehumidity = humidity;
        }
        record.rateofclimb = climb;
        record.vspeed = climb;
        record.windspeed = speed;
        record.winddirection = windDirection;
        record.blockFlags = kRecordBlockFlags;
        record.calibrationMissing = 0;
        record.residual = 0;
        record.auxWord = 0;
        if (climb < 0) {
            flight.landingPrediction =
                DriftLandingPoint(latitude, longitude, altitude, windDirection, speed, climb);
        }
    }

    // The serial names the files; taken before the track lines are written, so that the first
    // point goes to the flight's files and no GPX file is left behind without its closing tags.
    flight.sondeserial = "DFM06";
    flight.sentSerial = sondeSerial_;
    fix.AddLine(SessionFile::Track,
                Format("%04d-%02d-%02d %02d:%02d:%06.3lf,%10.6lf %11.6lf %5.0lf %5.1lf "
                       "%05.1lf %4.1lf\n",
                       year, month, day, hour, minute, seconds, latitude, longitude, altitude,
                       speed, windDirection, climb));
    fix.AddLine(SessionFile::Gpx,
                Format("<trkpt lat=\"%10.6lf\" lon=\"%11.6lf\">\n  <ele>%5.0lf</ele>\n"
                       "<time>%04d-%02d-%02dT%02d:%02d:%06.3lfZ</time>\n</trkpt>\n",
                       latitude, longitude, altitude, year, month, day, hour, minute, seconds));

    flight.lastGoodPosition = {latitude, longitude, altitude};
    store.calibration.calibrationMissing = 0;
    flight.lastGoodPositionTime = now;

    // The outputs follow a live capture only.
    fix.SetPosition({latitude, longitude, altitude}, {windDirection, speed, climb},
                    flight.landingPrediction);
    fix.pressure = pressure;
    fix.temperature = temperature;
    fix.toNmea = fix.toLiveKml = fix.toFinder = fix.refreshInfoWindow = running;
    fix.advancePoint = true;
    ctx_.publisher.Publish(fix);
}

int32_t DfmTimeMs(int day, int hour, int minute, double seconds) {
    const int64_t ms =
        ((int64_t{day} * 24 + hour) * 60 + minute) * 60000 + static_cast<int64_t>(seconds * 1000);
    // Days 25 .. 31 of a month pass 2^31 ms: kept as the unsigned 32-bit count they are.
    return static_cast<int32_t>(static_cast<uint32_t>(ms));
}

constinit const FamilyDescriptor kDfm06Family{
    .mode = DecoderMode::Dfm06,
    .cliName = "dfm06",
    .familyName = "Graw DFM-06",
    .startCommandText = "Start DFM-06 decoding",
    .infoCaption = "Processing Graw DFM06 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<DfmDecoder>,
    .sourceFolder = "dfm",
    .displays = {{DisplayFamily::Dfm06}, 1},
    .plotMenus = {.channels = true, .automatic = true},
    .startMenuOrder = 6,
};

constinit const FamilyDescriptor kDfm09Family{
    .mode = DecoderMode::Dfm09,
    .cliName = "dfm09",
    .familyName = "Graw DFM-09",
    .startCommandText = "Start DFM-09 decoding",
    .infoCaption = "Processing Graw DFM09 sonde",
    .kind = ModeKind::Digital,
    .factory = MakeDecoder<DfmDecoder>,
    .sourceFolder = "dfm",
    .displays = {{DisplayFamily::GeneralDigital, DisplayFamily::Dfm09}, 2},
    .plotMenus = {.channels = true, .automatic = true},
    .startMenuOrder = 12,
    .burstMarkViews = {3, 5},
};

}  // namespace teltrace
