// The live sonde track for a mapping program. MemoryMapApi is the five calls of Memory-Map's
// client library; Linux has no such library, so GpxTrackMap stands in for it and keeps the
// track as a GPX file in the log directory that mapping programs reload. MemoryMapOutput is
// the "Memory-Map output" toggle: it starts a session with one track and appends every RS92
// solution the publisher hands it. Owned by the document; main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/model/FixPublisher.h"

namespace teltrace {

class Clock;
struct Settings;

// Handle of a map object; kNoMapObject when there is none.
using MapObjectHandle = intptr_t;
inline constexpr MapObjectHandle kNoMapObject = -1;

class MemoryMapApi {
  public:
    virtual ~MemoryMapApi() = default;
    // 0: the session started.
    virtual int MM_Start(bool flag) = 0;
    virtual int MM_TrackCreate(std::string_view name, uint32_t colour, bool flag,
                               MapObjectHandle& track) = 0;
    // `count` points; `times` may be null.
    virtual int MM_TrackAdd(MapObjectHandle track, int count, const double* latitudes,
                            const double* longitudes, const int32_t* times,
                            const float* altitudes) = 0;
    virtual int MM_ObjDelete(MapObjectHandle object) = 0;
    virtual int MM_End(bool flag) = 0;
};

struct GpxTrackPoint {
    double latitude;   // degrees, north positive
    double longitude;  // degrees, east positive
    float altitude;    // metres
};

// The GPX document of a track: UTF-8, the name escaped, the colour as the track's type.
std::string GpxTrackDocument(std::string_view name, uint32_t colour,
                             const std::vector<GpxTrackPoint>& points);

// The stand-in: each track is a GPX file "<name>_<UTC start>.gpx" in the log directory,
// written whole to a temporary file and renamed over the old one after every point, so that a
// program reloading it never reads half a track. Deleting a track finishes it: the file stays
// with every point, and the track takes no more.
class GpxTrackMap final : public MemoryMapApi {
  public:
    GpxTrackMap(const Settings& settings, const Clock& clock)
        : settings_(settings), clock_(clock) {}

    int MM_Start(bool flag) override;
    int MM_TrackCreate(std::string_view name, uint32_t colour, bool flag,
                       MapObjectHandle& track) override;
    int MM_TrackAdd(MapObjectHandle track, int count, const double* latitudes,
                    const double* longitudes, const int32_t* times,
                    const float* altitudes) override;
    int MM_ObjDelete(MapObjectHandle object) override;
    int MM_End(bool flag) override;

    // The file of the track being drawn, empty when none.
    const std::string& TrackPath() const { return path_; }

  private:
    bool WriteTrack() const;

    const Settings& settings_;
    const Clock& clock_;
    bool started_ = false;
    MapObjectHandle next_ = 1;
    MapObjectHandle track_ = kNoMapObject;
    std::string name_;  // as given, single-byte text
    uint32_t colour_ = 0;
    std::string path_;
    std::vector<GpxTrackPoint> points_;
};

class MemoryMapOutput final : public FixSubscriber {
  public:
    explicit MemoryMapOutput(MemoryMapApi& api) : api_(api) {}

    // "Memory-Map output": on starts a session with its track (a failed start leaves the
    // toggle off), off ends it.
    void Toggle();
    bool On() const { return on_; }
    bool SessionActive() const { return sessionActive_; }
    void AddMemoryMapPoint(double latitude, double longitude, double altitude);
    // The capture stopped: the track is finished and the session ended.
    void Close();
    void FixPublished(const DecodedFix& fix) override;

  private:
    MemoryMapApi& api_;
    bool on_ = false;
    bool sessionActive_ = false;
    MapObjectHandle track_ = kNoMapObject;
};

}  // namespace teltrace
