// SondeStore: everything one flight leaves behind - the point history (one entry per decoded
// frame), the current-sonde record the information window shows, the flight-wide values and
// the calibration store. Fixed capacities, allocated once; only the reset rules clear fields.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/model/OverflowPoints.h"
#include "core/util/FixedArray.h"
#include "core/util/NumericHelpers.h"

namespace teltrace {

inline constexpr int kPointCapacity = 24000;
inline constexpr int kLastPointIndex = kPointCapacity - 1;
// The positional and measurement arrays also hold loaded ground tracks beyond the decoders' range.
inline constexpr int kPositionCapacity = 512000;

inline constexpr int kCalibrationFragments = 51;
inline constexpr int kCalibrationFragmentBytes = 16;
inline constexpr int kCalibrationImageBytes = kCalibrationFragments * kCalibrationFragmentBytes;
// Fragments 0..49 are awaited; fragment 50 is stored but never counted.
inline constexpr uint64_t kCalibrationAllMissing = 0x3FFFFFFFFFFFFULL;
// What the information window starts with: the lowest 32 bits all missing.
inline constexpr uint64_t kRecordCalibrationAllMissing = 0x00000000FFFFFFFFULL;

inline constexpr double kMinPressureStart = 1200.0;

// The wind profile keeps one slot per this many points.
inline constexpr int kWindProfilePoints = 120;
inline constexpr int kWindProfileSlots = kPointCapacity / kWindProfilePoints;

// Everything one slot of the point history holds, as one value: what a decoded fix leaves in
// the slot it completes (see DecodedFix::StartPoint).
struct PointSlot {
    int32_t frameNumber = 0;
    std::string serial;
    int32_t gpsTowMs = 0;
    double hourOfDay = 0;
    double lat = 0, lon = 0, height = 0, residual = 0;
    double windDir = 0, windSpeed = 0, climb = 0;
    double temperature = 0, humiditySensorTemp = 0, humidity = 0, pressure = 0;
    ChannelSet ptuRaw{};
    int32_t ptuAux = 0;
    ChannelSet gpsRaw32{}, gpsRaw24{}, satNumber{}, satLevel{}, gpsRaw8{};
    int64_t aux64 = 0;
    int32_t statusOk = 0, ptuOk = 0, gpsTimeOk = 0, gpsRawOk = 0, positionOk = 0, auxOk = 0;
    int16_t rsCorrected = 0;
    std::string auxHex;

    // The slot as the track fits read it (PointHistory::SlotPoint of a stored one).
    TrackPoint Track() const;

    // The six block-check flags, in the order an RS41 frame carries the blocks.
    void SetBlockFlags(bool status, bool ptu, bool gpsTime, bool gpsRaw, bool position, bool aux) {
        statusOk = status;
        ptuOk = ptu;
        gpsTimeOk = gpsTime;
        gpsRawOk = gpsRaw;
        positionOk = position;
        auxOk = aux;
    }
};

struct PointHistory {
    PointHistory();

    // Slot the next decoded frame fills; 0 .. 23999.
    int32_t pointCount = 0;

    FixedArray<int32_t> pointFrameNumber{kPointCapacity};
    std::vector<std::string> pointSerial;
    FixedArray<int32_t> pointGpsTowMs{kPointCapacity};
    FixedArray<double> pointHourOfDay{kPointCapacity};

    FixedArray<double> pointLat{kPositionCapacity};
    FixedArray<double> pointLon{kPositionCapacity};
    FixedArray<double> pointHeight{kPositionCapacity};
    FixedArray<double> pointResidual{kPositionCapacity};
    FixedArray<double> pointWindDir{kPositionCapacity};
    FixedArray<double> pointWindSpeed{kPositionCapacity};
    FixedArray<double> pointClimb{kPositionCapacity};
    FixedArray<double> pointTemperature{kPositionCapacity};
    FixedArray<double> pointHumiditySensorTemp{kPositionCapacity};
    FixedArray<double> pointHumidity{kPositionCapacity};
    FixedArray<double> pointPressure{kPositionCapacity};

    FixedArray<ChannelSet> pointPtuRaw{kPointCapacity};
    FixedArray<int32_t> pointPtuAux{kPointCapacity};
    FixedArray<ChannelSet> pointGpsRaw32{kPointCapacity};
    FixedArray<ChannelSet> pointGpsRaw24{kPointCapacity};
    FixedArray<ChannelSet> pointSatNumber{kPointCapacity};
    FixedArray<ChannelSet> pointSatLevel{kPointCapacity};
    FixedArray<ChannelSet> pointGpsRaw8{kPointCapacity};
    FixedArray<int64_t> pointAux64{kPointCapacity};

    FixedArray<int32_t> pointStatusOk{kPositionCapacity};
    FixedArray<int32_t> pointPtuOk{kPositionCapacity};
    FixedArray<int32_t> pointGpsTimeOk{kPositionCapacity};
    FixedArray<int32_t> pointGpsRawOk{kPositionCapacity};
    FixedArray<int32_t> pointPositionOk{kPositionCapacity};
    FixedArray<int32_t> pointAuxOk{kPositionCapacity};
    // Bytes the Reed-Solomon correction changed in the frame (0: none or not corrected).
    FixedArray<int16_t> pointRsCorrected{kPointCapacity};

    std::vector<std::string> pointAuxHex;

    // Wind per 120-point slot (knots, degrees), filled by the RS92 GPS solution; 0 where
    // none was found, and the graphs draw no wind barb there.
    std::array<double, kWindProfileSlots> windProfileSpeed{};
    std::array<double, kWindProfileSlots> windProfileDir{};

    // The six block-check flags of slot n, in the order an RS41 frame carries the blocks.
    void SetBlockFlags(int32_t n, bool status, bool ptu, bool gpsTime, bool gpsRaw, bool position,
                       bool aux) {
        const auto i = static_cast<size_t>(n);
        pointStatusOk[i] = status;
        pointPtuOk[i] = ptu;
        pointGpsTimeOk[i] = gpsTime;
        pointGpsRawOk[i] = gpsRaw;
        pointPositionOk[i] = position;
        pointAuxOk[i] = aux;
    }

    PointSlot ReadSlot(int32_t n) const;
    void WriteSlot(int32_t n, const PointSlot& slot);

    // Copies of the frames that a full history rewrote its last slot with.
    OverflowPoints overflow;

    // A decoder calls this last, after it has filled slot pointCount; the last slot is
    // rewritten once the history is full, so its content is kept in the overflow first.
    void AdvancePoint() {
        if (pointCount < kLastPointIndex) {
            ++pointCount;
        } else {
            overflow.Keep(SlotPoint(kLastPointIndex));
        }
    }

    // The number of the point being filled counted over the whole flight: pointCount until
    // the history is full, then one more with every frame.
    int64_t FlightPointNumber() const { return pointCount + overflow.Count(); }
    // The flight's number of the point in slot n.
    int64_t FlightPointOf(int n) const { return n == pointCount ? FlightPointNumber() : n; }
    // Point `number` of the flight: from its slot while the history holds it, past the capacity
    // from the overflow; one that is no longer kept reads as a point whose checks all failed.
    TrackPoint PointAt(int64_t number) const;
    TrackPoint SlotPoint(int n) const;
};

// The values the information window shows and the report upload sends.
struct CurrentSondeRecord {
    std::string hardware;
    double txfreq = 0;
    int32_t frame = 0;
    int32_t frameOf = 0;
    std::string dateTime;
    // Unknown (NaN) until a decoder publishes a calibrated measurement.
    double pressure = kUnknownValue;
    double pressurealt = kUnknownValue;
    double temperature = kUnknownValue;
    std::string dewpoint;
    double relativehumidity = kUnknownValue;
    double rateofclimb = kUnknownValue;
    uint64_t calibrationMissing = 0;
    int32_t blockFlags = 0;
    double latitude = 0;
    double longitude = 0;
    double altitude = 0;
    double residual = 0;
    double windspeed = 0;
    double winddirection = 0;
    double vspeed = 0;
    uint64_t auxWord = 0;
    std::string auxData;
    int64_t auxValue = 0;
    // Bytes the Reed-Solomon correction changed in the newest frame.
    int32_t rsCorrected = 0;
    // Points of this flight whose measurements the atmosphere does not allow.
    int32_t implausiblePoints = 0;

    // The state at the start of a digital capture.
    void Reset();
};

struct GeoPosition {
    double latitude = 0;
    double longitude = 0;
    double height = 0;
};

struct WindVector {
    double direction = 0;
    double speed = 0;
    double climb = 0;
};

struct LatLon {
    double latitude = 0;
    double longitude = 0;
};

struct FlightValues {
    std::string sondeserial;
    // The serial number the sonde sends of itself where `sondeserial` is another name (the
    // DFM's files are named after its type); empty while unknown.
    std::string sentSerial;
    std::string missiondatetime;
    std::string sondeTypeTag;
    int64_t lastFrameTime = 0;
    std::string frequencyText;
    double climbRate = 0;
    std::string climbRateText;
    double minPressure = kMinPressureStart;
    int32_t burstPoint = 0;
    // Points whose published measurements the atmosphere does not allow (never shown as data).
    int32_t implausiblePoints = 0;
    LatLon landingPrediction;
    GeoPosition lastGoodPosition;
    int64_t lastGoodPositionTime = 0;
    WindVector currentWind;
    int32_t lastFrameNumber = 0;
    // The user's own position for the finder and the map: the home location at start-up.
    GeoPosition reference;
    double referenceCourse = 0;  // degrees true; 0 until a local GPS gives one
    // The burst marked on a graph and the landing projected from it (0: none).
    double burstLat = 0, burstLon = 0;
    double clickLandingLat = 0, clickLandingLon = 0;
    // The local GPS receiver's position (degrees, metres), course (degrees) and speed (knots);
    // the flag is on while its input is on.
    bool localGpsOn = false;
    GeoPosition localGps;
    double localCourse = 0;
    double localSpeed = 0;
    // Where the RS92 position solution starts; Shift-click on the map sets it.
    LatLon searchCentre;
};

// 51 fragments of 16 bytes; image byte k = 16 * fragment + position.
struct CalibrationStore {
    std::array<int32_t, kCalibrationImageBytes> image{};
    uint64_t calibrationMissing = 0;
    // Published temperature coefficients k0..k5 that replace the RS92's own, once loaded.
    std::optional<std::array<double, 6>> publicTemperature;

    // Keeps the fragment's bytes and marks it received (fragment n clears bit n).
    void StoreFragment(int fragment, const uint8_t* bytes);
    // Keeps the fragment's bytes only; for sondes with their own rule for the missing mask.
    void StoreFragmentBytes(int fragment, const uint8_t* bytes);
    bool Complete() const { return calibrationMissing == 0; }
    uint8_t Byte(int imageIndex) const { return static_cast<uint8_t>(image[imageIndex]); }
    // Little-endian IEEE single starting at an image byte.
    float Single(int imageIndex) const;
};

// The levels of a published sounding listing for the flight's date and hour, from the ground
// upwards (so of falling pressure): pressure hPa, temperature degC, relative humidity % (0 when
// the row gave none), and the wind (degrees it comes from, m/s) where the row's wind columns
// held one, NaN elsewhere.
inline constexpr int kPublishedCapacity = 128;
inline constexpr int kPublishedLastLevel = kPublishedCapacity - 1;
constexpr std::array<double, kPublishedCapacity> UnknownPublishedLevels() {
    std::array<double, kPublishedCapacity> levels{};
    levels.fill(kUnknownValue);
    return levels;
}
struct PublishedSounding {
    std::array<double, kPublishedCapacity> pressure{};
    std::array<double, kPublishedCapacity> temperature{};
    std::array<int32_t, kPublishedCapacity> humidity{};
    std::array<double, kPublishedCapacity> windDirection = UnknownPublishedLevels();
    std::array<double, kPublishedCapacity> windSpeed = UnknownPublishedLevels();
    int32_t count = 0;
};

struct SondeStore {
    PointHistory points;
    CurrentSondeRecord record;
    FlightValues flight;
    CalibrationStore calibration;
    PublishedSounding published;

    // The store's part of the capture-start reset; digital modes also reset the record.
    void ResetAtCaptureStart(bool digitalMode);
    // Before a recorded flight is replayed: no position, block flag, wind profile, landing or
    // burst mark of the previous flight may show through the replayed one, the RS92 takes
    // its own temperature coefficients again and no published sounding is held.
    void ClearForReplay();
};

}  // namespace teltrace
