#include "core/model/SondeStore.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace teltrace {

PointHistory::PointHistory() : pointSerial(kPointCapacity), pointAuxHex(kPointCapacity) {}

PointSlot PointHistory::ReadSlot(int32_t n) const {
    const auto i = static_cast<size_t>(n);
    PointSlot slot;
    slot.frameNumber = pointFrameNumber[i];
    slot.gpsTowMs = pointGpsTowMs[i];
    slot.hourOfDay = pointHourOfDay[i];
    slot.lat = pointLat[i];
    slot.lon = pointLon[i];
    slot.height = pointHeight[i];
    slot.residual = pointResidual[i];
    slot.windDir = pointWindDir[i];
    slot.windSpeed = pointWindSpeed[i];
    slot.climb = pointClimb[i];
    slot.temperature = pointTemperature[i];
    slot.humiditySensorTemp = pointHumiditySensorTemp[i];
    slot.humidity = pointHumidity[i];
    slot.pressure = pointPressure[i];
    slot.ptuRaw = pointPtuRaw[i];
    slot.ptuAux = pointPtuAux[i];
    slot.gpsRaw32 = pointGpsRaw32[i];
    slot.gpsRaw24 = pointGpsRaw24[i];
    slot.satNumber = pointSatNumber[i];
    slot.satLevel = pointSatLevel[i];
    slot.gpsRaw8 = pointGpsRaw8[i];
    slot.aux64 = pointAux64[i];
    slot.statusOk = pointStatusOk[i];
    slot.ptuOk = pointPtuOk[i];
    slot.gpsTimeOk = pointGpsTimeOk[i];
    slot.gpsRawOk = pointGpsRawOk[i];
    slot.positionOk = pointPositionOk[i];
    slot.auxOk = pointAuxOk[i];
    slot.rsCorrected = pointRsCorrected[i];
    slot.serial = pointSerial[i];
    slot.auxHex = pointAuxHex[i];
    return slot;
}

void PointHistory::WriteSlot(int32_t n, const PointSlot& slot) {
    const auto i = static_cast<size_t>(n);
    pointFrameNumber[i] = slot.frameNumber;
    pointGpsTowMs[i] = slot.gpsTowMs;
    pointHourOfDay[i] = slot.hourOfDay;
    pointLat[i] = slot.lat;
    pointLon[i] = slot.lon;
    pointHeight[i] = slot.height;
    pointResidual[i] = slot.residual;
    pointWindDir[i] = slot.windDir;
    pointWindSpeed[i] = slot.windSpeed;
    pointClimb[i] = slot.climb;
    pointTemperature[i] = slot.temperature;
    pointHumiditySensorTemp[i] = slot.humiditySensorTemp;
    pointHumidity[i] = slot.humidity;
    pointPressure[i] = slot.pressure;
    pointPtuRaw[i] = slot.ptuRaw;
    pointPtuAux[i] = slot.ptuAux;
    pointGpsRaw32[i] = slot.gpsRaw32;
    pointGpsRaw24[i] = slot.gpsRaw24;
    pointSatNumber[i] = slot.satNumber;
    pointSatLevel[i] = slot.satLevel;
    pointGpsRaw8[i] = slot.gpsRaw8;
    pointAux64[i] = slot.aux64;
    pointStatusOk[i] = slot.statusOk;
    pointPtuOk[i] = slot.ptuOk;
    pointGpsTimeOk[i] = slot.gpsTimeOk;
    pointGpsRawOk[i] = slot.gpsRawOk;
    pointPositionOk[i] = slot.positionOk;
    pointAuxOk[i] = slot.auxOk;
    pointRsCorrected[i] = slot.rsCorrected;
    pointSerial[i] = slot.serial;
    pointAuxHex[i] = slot.auxHex;
}

TrackPoint PointSlot::Track() const {
    TrackPoint point;
    point.frameNumber = frameNumber;
    point.lat = lat;
    point.lon = lon;
    point.height = height;
    point.residual = residual;
    point.ptuRaw = ptuRaw;
    point.statusOk = statusOk != 0;
    point.ptuOk = ptuOk != 0;
    point.gpsTimeOk = gpsTimeOk != 0;
    point.positionOk = positionOk != 0;
    return point;
}

TrackPoint PointHistory::SlotPoint(int n) const {
    const auto i = static_cast<size_t>(n);
    TrackPoint point;
    point.frameNumber = pointFrameNumber[i];
    point.lat = pointLat[i];
    point.lon = pointLon[i];
    point.height = pointHeight[i];
    point.residual = pointResidual[i];
    point.ptuRaw = pointPtuRaw[i];
    point.statusOk = pointStatusOk[i] != 0;
    point.ptuOk = pointPtuOk[i] != 0;
    point.gpsTimeOk = pointGpsTimeOk[i] != 0;
    point.positionOk = pointPositionOk[i] != 0;
    return point;
}

TrackPoint PointHistory::PointAt(int64_t number) const {
    const int64_t pastCapacity = number - kLastPointIndex;
    if (pastCapacity < 0) return SlotPoint(static_cast<int>(number));
    if (pastCapacity == overflow.Count()) return SlotPoint(kLastPointIndex);  // being filled
    if (const TrackPoint* kept = overflow.Recent(pastCapacity)) return *kept;
    return {};
}

void CurrentSondeRecord::Reset() {
    *this = CurrentSondeRecord{};
    hardware = "undefined";
    dateTime = "undefined";
    calibrationMissing = kRecordCalibrationAllMissing;
}

void CalibrationStore::StoreFragment(int fragment, const uint8_t* bytes) {
    StoreFragmentBytes(fragment, bytes);
    calibrationMissing &= ~(uint64_t{1} << fragment);
}

void CalibrationStore::StoreFragmentBytes(int fragment, const uint8_t* bytes) {
    for (int i = 0; i < kCalibrationFragmentBytes; ++i) {
        image[static_cast<size_t>(fragment * kCalibrationFragmentBytes + i)] = bytes[i];
    }
}

float CalibrationStore::Single(int imageIndex) const {
    uint8_t raw[4];
    for (int i = 0; i < 4; ++i)
        raw[i] = Byte(imageIndex + i);
    const uint32_t bits =
        uint32_t{raw[0]} | uint32_t{raw[1]} << 8 | uint32_t{raw[2]} << 16 | uint32_t{raw[3]} << 24;
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

void SondeStore::ResetAtCaptureStart(bool digitalMode) {
    points.pointCount = 0;
    points.overflow.Clear();
    std::fill_n(points.pointRsCorrected.data(), points.pointRsCorrected.size(), int16_t{0});
    calibration.calibrationMissing = kCalibrationAllMissing;
    flight.minPressure = kMinPressureStart;
    flight.burstPoint = 0;
    flight.implausiblePoints = 0;
    flight.climbRateText.clear();
    flight.sentSerial.clear();
    if (digitalMode) record.Reset();
}

void SondeStore::ClearForReplay() {
    for (FixedArray<double>* values :
         {&points.pointLat, &points.pointLon, &points.pointHeight, &points.pointResidual}) {
        std::fill_n(values->data(), values->size(), 0.0);
    }
    for (FixedArray<int32_t>* flags : {&points.pointStatusOk, &points.pointPtuOk,
                                       &points.pointGpsTimeOk, &points.pointGpsRawOk}) {
        std::fill_n(flags->data(), flags->size(), int32_t{0});
    }
    points.windProfileSpeed.fill(0);
    points.windProfileDir.fill(0);
    flight.landingPrediction = {};
    flight.burstLat = flight.burstLon = 0;
    flight.clickLandingLat = flight.clickLandingLon = 0;
    calibration.publicTemperature.reset();
    published.count = 0;
}

}  // namespace teltrace
