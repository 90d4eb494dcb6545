#include "core/display/MapState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <span>
#include <vector>

#include "core/decoders/DecoderRegistry.h"
#include "core/display/BmpReader.h"
#include "core/interfaces/JpegDecoder.h"
#include "core/interfaces/UiHost.h"
#include "core/util/FileBytes.h"

namespace teltrace {

namespace {

constexpr std::string_view kCalibrationNotFound = " not found.\nCalibrate the map before use.\n";
constexpr std::string_view kDibCreationFailed = "DIB creation failed";
constexpr std::string_view kJpegTooSmallTitle = "Teltrace from Orvane - JPEG file too small";
constexpr size_t kMinJpegBytes = 1000;
constexpr std::string_view kChartFilter = "Chart Files (*.bmp;*.jpg)|*.bmp; *.jpg||";
constexpr std::string_view kCalibrationFilter = "Calibration Files (*.clb)|*.clb||";
constexpr std::string_view kCalibrationExtension = "clb";
constexpr std::string_view kOpenTitle = "Open";
constexpr std::string_view kSaveTitle = "Save As";
constexpr std::string_view kChartDirectoryTitle = "Choose the directory that holds the charts";
constexpr std::string_view kChartPathTooLong =
    "The chosen chart's path is too long: at most 126 characters can be kept.\n"
    "Please move the chart to a folder with a shorter path.";
constexpr std::string_view kChartDirectoryTooLong =
    "The chosen directory path is too long: at most 126 characters can be kept.\n"
    "Please choose a directory with a shorter path.";

constexpr double kZoomStep = 1.5;
// Far beyond any use; the limits keep the view's arithmetic finite however often one zooms.
constexpr double kZoomLimit = 1e5;
// Origins stay well inside 32 bits however far the map is dragged.
constexpr double kOriginLimit = 1 << 30;

// A pixel coordinate truncated to a whole number within the limit; not a number gives 0.
int32_t ClampedPixel(double value) {
    if (std::isnan(value)) return 0;
    return static_cast<int32_t>(std::trunc(std::clamp(value, -kOriginLimit, kOriginLimit)));
}

constexpr double kMinutesPerDegree = 60;
constexpr double kMaxTrackResidualKm = 10;
// The plain projection stays usable near the poles: longitudes are never stretched more.
constexpr double kMinLongitudeScale = 0.01;
constexpr double kMaxPlainLatitude = 89;

bool Known(double lat, double lon) {
    return lat != 0 && lon != 0 && std::isfinite(lat) && std::isfinite(lon);
}

}  // namespace

ChartCalibration PlainCalibration(const LatLon& centre, double pixelsPerMinute) {
    const double degreesPerPixel = 1 / (kMinutesPerDegree * pixelsPerMinute);
    const double lonScale =
        std::max(std::cos(centre.latitude * std::numbers::pi / 180), kMinLongitudeScale);
    ChartCalibration plain;
    plain.latitude = {centre.latitude, 0, -degreesPerPixel};
    plain.longitude = {centre.longitude, degreesPerPixel / lonScale, 0};
    plain.pixelsPerMinute = pixelsPerMinute;
    plain.calibrated = true;
    return plain;
}

std::optional<LatLon> LatestTrackPosition(const SondeStore& store) {
    const PointHistory& p = store.points;
    for (int32_t i = std::clamp(p.pointCount, 0, kPointCapacity) - 1; i >= 0; --i) {
        const auto k = static_cast<size_t>(i);
        const double residual = p.pointResidual[k];
        if (residual == 0 || !(residual < kMaxTrackResidualKm)) continue;
        if (Known(p.pointLat[k], p.pointLon[k])) return LatLon{p.pointLat[k], p.pointLon[k]};
    }
    return std::nullopt;
}

std::optional<LatLon> FlightCentre(const SondeStore& store, const Settings& settings) {
    if (const auto track = LatestTrackPosition(store)) return track;
    if (Known(settings.launchLat, settings.launchLon))
        return LatLon{settings.launchLat, settings.launchLon};
    if (Known(settings.homeLat, settings.homeLon))
        return LatLon{settings.homeLat, settings.homeLon};
    return std::nullopt;
}

bool MapShown(const Settings& settings) {
    return settings.viewState == kMapViewState && FindFamily(settings.decode) &&
           !IsAnalogueMode(settings.decode);
}

MapState::MapState(Settings& settings, UiHost& ui, JpegDecoder* jpeg)
    : settings_(settings), ui_(ui), jpeg_(jpeg) {}

MapViewport MapState::Viewport(int width, int height) const {
    return {zoom, originX, originY, width / 2, height / 2};
}

std::optional<MapProjection> MapState::Projection(int width, int height,
                                                  const SondeStore& store) const {
    if (!Plain()) return MapProjection{calibration, Viewport(width, height), false};
    const std::optional<LatLon> centre =
        followFlight ? FlightCentre(store, settings_) : std::optional<LatLon>(plainCentre);
    if (!centre) return std::nullopt;
    return MapProjection{PlainCalibration(*centre, kPlainPixelsPerMinute),
                         {zoom, 0, 0, width / 2, height / 2},
                         true};
}

void MapState::CentreOnFlight() {
    followFlight = true;
    ui_.redrawAllViews();
}

void MapState::LoadCalibration(const LatLon& centre) {
    const std::string name = CalibrationFileName(settings_.mapname);
    calibration.Clear();
    if (const auto text = ReadWholeFile(name)) {
        ReadCalibrationText({reinterpret_cast<const char*>(text->data()), text->size()},
                            calibration);
        calibration.Fit(random_);
    } else {
        ui_.messageBox(name + std::string(kCalibrationNotFound));
    }
    initialCentre = centre;
    originX = 0;
    originY = 0;
    chart = {};
    reloadChart = true;
}

bool MapState::PrepareChart() {
    if (!ChartDue()) return true;
    reloadChart = false;
    chart = {};
    const ChartKind kind = ChartKindOf(settings_.mapname);
    const auto bytes = ReadWholeFile(settings_.mapname);
    if (bytes && kind == ChartKind::Jpeg && bytes->size() < kMinJpegBytes) {
        settings_.mapname.clear();
        ui_.setMainTitle(kJpegTooSmallTitle);
        return false;
    }
    std::optional<RasterImage> image;
    if (bytes && kind == ChartKind::Bitmap) image = ReadBmp(*bytes);
    if (bytes && kind == ChartKind::Jpeg && jpeg_) image = jpeg_->Decode(*bytes);
    if (!image) {
        // Told once; the map goes on without a chart until the next load.
        ui_.messageBox(kDibCreationFailed);
        return false;
    }
    chart = std::move(*image);
    originX = chart.width / 2;
    originY = chart.height / 2;
    if ((initialCentre.latitude != 0 || initialCentre.longitude != 0) && calibration.calibrated) {
        const ImagePoint centre =
            calibration.PixelOf(initialCentre.latitude, initialCentre.longitude);
        originX = ClampedPixel(centre.x);
        originY = ClampedPixel(centre.y);
    }
    return true;
}

void MapState::LoadMap() {
    const auto path = ui_.chooseOpenFile(kOpenTitle, settings_.chartDirectory, kChartFilter);
    if (path && path->size() > kMaxSettingText) {
        ui_.messageBox(kChartPathTooLong);
    } else if (path) {
        settings_.mapname = *path;
        LoadCalibration();
    }
    ui_.redrawAllViews();
}

void MapState::ChooseChartDirectory() {
    const auto chosen = ui_.chooseFolder(kChartDirectoryTitle, settings_.chartDirectory);
    if (!chosen) return;
    if (chosen->size() > kMaxSettingText) {
        ui_.messageBox(kChartDirectoryTooLong);
        return;
    }
    settings_.chartDirectory = *chosen;
}

void MapState::ClearCalibration() {
    calibration.Clear();
    ui_.redrawAllViews();
}

void MapState::SaveCalibration() {
    const auto path = ui_.chooseSaveFile(kSaveTitle, CalibrationFileName(settings_.mapname),
                                         kCalibrationFilter, kCalibrationExtension);
    if (!path) return;
    std::FILE* f = std::fopen(path->c_str(), "w");
    if (!f) return;
    const std::string text = CalibrationText(calibration);
    std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void MapState::ToggleShowPoints() {
    showPoints = !showPoints;
    ui_.redrawAllViews();
}

void MapState::ToggleGeoGrid() {
    geoGrid = !geoGrid;
    ui_.redrawAllViews();
}

void MapState::ZoomIn() {
    if (zoom < kZoomLimit) zoom *= kZoomStep;
    ui_.redrawAllViews();
}

void MapState::ZoomOut() {
    if (zoom > 1 / kZoomLimit) zoom /= kZoomStep;
    ui_.redrawAllViews();
}

void MapState::Redraw() {
    ui_.redrawAllViews();
}

std::optional<LatLon> MapState::PositionAt(int x, int y, int width, int height,
                                           const SondeStore& store) const {
    const auto projection = Projection(width, height, store);
    if (!projection || !projection->calibration.calibrated) return std::nullopt;
    const ImagePoint pixel = projection->viewport.ImageOf(x, y);
    return LatLon{projection->calibration.LatitudeOf(pixel.x, pixel.y),
                  projection->calibration.LongitudeOf(pixel.x, pixel.y)};
}

CanvasPoint MapState::CalibrationPixelAt(int x, int y, int width, int height) const {
    return {ClampedPixel(std::trunc((x - width / 2) / zoom) + originX),
            ClampedPixel(std::trunc((y - height / 2) / zoom) + originY)};
}

void MapState::AddCalibrationPoint(const CalibrationPoint& point) {
    calibration.AddPoint(point);
    addPointMode = false;
    if (calibration.pointCount > 2) calibration.Fit(random_);
    ui_.redrawAllViews();
}

void MapState::StartDrag(int x, int y, const SondeStore& store) {
    drag = {x, y, originX, originY, {}};
    if (!Plain()) return;
    const auto centre = followFlight ? FlightCentre(store, settings_) : plainCentre;
    // Nothing to drag before the map knows where it is.
    if (!centre) drag.startX = -1;
    if (centre) drag.startCentre = *centre;
}

bool MapState::DragTo(int x, int y) {
    if (drag.startX == -1) return false;
    if (Plain()) {
        // The position that was at the centre moves with the pointer.
        const ChartCalibration start = PlainCalibration(drag.startCentre, kPlainPixelsPerMinute);
        const double dx = (drag.startX - x) / zoom;
        const double dy = (drag.startY - y) / zoom;
        const double lat =
            std::clamp(start.LatitudeOf(dx, dy), -kMaxPlainLatitude, kMaxPlainLatitude);
        plainCentre = {lat, WrappedLongitude(start.LongitudeOf(dx, dy))};
        followFlight = false;
        return true;
    }
    originX = ClampedPixel(drag.startOriginX - std::trunc((x - drag.startX) / zoom));
    originY = ClampedPixel(drag.startOriginY - std::trunc((y - drag.startY) / zoom));
    return true;
}

}  // namespace teltrace
