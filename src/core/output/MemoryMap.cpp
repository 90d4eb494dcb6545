#include "core/output/MemoryMap.h"

#include <cstdio>
#include <filesystem>

#include "core/interfaces/Clock.h"
#include "core/model/Settings.h"
#include "core/output/Xml.h"
#include "core/util/Text.h"

namespace teltrace {

namespace {

constexpr std::string_view kTrackName = "sondetrack";
constexpr uint32_t kTrackColour = 0xFF00;
// A failed start is any result but this.
constexpr int kMapOk = 0;
constexpr int kMapFailed = 1;

// Only letters, digits, '-' and '_' reach the file name.
std::string FileNamePart(std::string_view name) {
    std::string part;
    for (const char c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '-' || c == '_';
        part.push_back(safe ? c : '_');
    }
    return part.empty() ? std::string("track") : part;
}

}  // namespace

std::string GpxTrackDocument(std::string_view name, uint32_t colour,
                             const std::vector<GpxTrackPoint>& points) {
    const std::string escapedName = EscapeXml(Cp1252ToUtf8(name));
    std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<gpx version=\"1.1\" creator=\"Teltrace\" xmlns=\"http://www.topografix.com/GPX/1/1\">\n"
        "<trk>\n  <name>" +
        escapedName + "</name>\n";
    AppendFormat(text, "  <type>colour %06X</type>\n<trkseg>\n", static_cast<unsigned>(colour));
    for (const GpxTrackPoint& point : points) {
        AppendFormat(text, "<trkpt lat=\"%.6f\" lon=\"%.6f\"><ele>%.1f</ele></trkpt>\n",
                     point.latitude, point.longitude, static_cast<double>(point.altitude));
    }
    text += "</trkseg>\n</trk>\n</gpx>\n";
    return text;
}

int GpxTrackMap::MM_Start(bool) {
    started_ = true;
    return kMapOk;
}

int GpxTrackMap::MM_TrackCreate(std::string_view name, uint32_t colour, bool,
                                MapObjectHandle& track) {
    if (!started_) return kMapFailed;
    track_ = next_++;
    name_ = std::string(name);
    colour_ = colour;
    points_.clear();
    const CalendarTime t = clock_.utc(clock_.now());
    std::string fileName = FileNamePart(name) + Format("_%04d%02d%02d_%02d%02d%02d.gpx", t.year,
                                                       t.month, t.day, t.hour, t.minute, t.second);
    std::string directory = settings_.logDirectory;
    if (!directory.empty() && directory.back() != '/') directory.push_back('/');
    path_ = directory + fileName;
    track = track_;
    // An empty track at once, so that the file can be opened in the mapping program before the
    // first point arrives.
    return WriteTrack() ? kMapOk : kMapFailed;
}

int GpxTrackMap::MM_TrackAdd(MapObjectHandle track, int count, const double* latitudes,
                             const double* longitudes, const int32_t*, const float* altitudes) {
    if (track == kNoMapObject || track != track_ || count < 0) return kMapFailed;
    for (int i = 0; i < count; ++i) {
        points_.push_back({latitudes[i], longitudes[i], altitudes[i]});
    }
    return WriteTrack() ? kMapOk : kMapFailed;
}

int GpxTrackMap::MM_ObjDelete(MapObjectHandle object) {
    if (object == kNoMapObject || object != track_) return kMapFailed;
    // The file keeps the finished track; only this session forgets it.
    track_ = kNoMapObject;
    path_.clear();
    points_.clear();
    return kMapOk;
}

int GpxTrackMap::MM_End(bool) {
    started_ = false;
    return kMapOk;
}

bool GpxTrackMap::WriteTrack() const {
    const std::string text = GpxTrackDocument(name_, colour_, points_);
    const std::string temporary = path_ + ".tmp";
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    if (!file) return false;
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    std::error_code error;
    if (written && closed) std::filesystem::rename(temporary, path_, error);
    if (!written || !closed || error) {
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

void MemoryMapOutput::Toggle() {
    on_ = !on_;
    if (on_) {
        if (sessionActive_) return;
        if (api_.MM_Start(true) == kMapOk) {
            sessionActive_ = true;
            api_.MM_TrackCreate(kTrackName, kTrackColour, false, track_);
        } else {
            on_ = false;
            sessionActive_ = false;
        }
        return;
    }
    Close();
}

void MemoryMapOutput::Close() {
    if (!sessionActive_) return;
    if (track_ != kNoMapObject) {
        api_.MM_ObjDelete(track_);
        track_ = kNoMapObject;
    }
    api_.MM_End(false);
    sessionActive_ = false;
}

void MemoryMapOutput::AddMemoryMapPoint(double latitude, double longitude, double altitude) {
    if (track_ == kNoMapObject) return;
    const float height = static_cast<float>(altitude);
    api_.MM_TrackAdd(track_, 1, &latitude, &longitude, nullptr, &height);
}

void MemoryMapOutput::FixPublished(const DecodedFix& fix) {
    if (!on_) return;
    AddMemoryMapPoint(fix.position.latitude, fix.position.longitude, fix.position.height);
}

}  // namespace teltrace
