#include "core/display/MapState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>
#include <vector>

#include "core/decoders/DecoderRegistry.h"
#include "core/display/BmpReader.h"
#include "core/interfaces/JpegDecoder.h"
#include "core/interfaces/UiHost.h"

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

std::optional<std::vector<uint8_t>> ReadWholeFile(const std::string& path) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return std::nullopt;
    std::vector<uint8_t> bytes;
    uint8_t block[65536];
    size_t got = 0;
    while ((got = std::fread(block, 1, sizeof block, f)) > 0)
        bytes.insert(bytes.end(), block, block + got);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) return std::nullopt;
    return bytes;
}

}  // namespace

bool MapShown(const Settings& settings) {
    return settings.viewState == kMapViewState && FindFamily(settings.decode) &&
           !IsAnalogueMode(settings.decode);
}

MapState::MapState(Settings& settings, UiHost& ui, JpegDecoder* jpeg)
    : settings_(settings), ui_(ui), jpeg_(jpeg) {}

MapViewport MapState::Viewport(int width, int height) const {
    return {zoom, originX, originY, width / 2, height / 2};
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

std::optional<LatLon> MapState::PositionAt(int x, int y, int width, int height) const {
    if (!calibration.calibrated) return std::nullopt;
    const ImagePoint pixel = Viewport(width, height).ImageOf(x, y);
    return LatLon{calibration.LatitudeOf(pixel.x, pixel.y),
                  calibration.LongitudeOf(pixel.x, pixel.y)};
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

void MapState::StartDrag(int x, int y) {
    drag = {x, y, originX, originY};
}

bool MapState::DragTo(int x, int y) {
    if (drag.startX == -1) return false;
    originX = ClampedPixel(drag.startOriginX - std::trunc((x - drag.startX) / zoom));
    originY = ClampedPixel(drag.startOriginY - std::trunc((y - drag.startY) / zoom));
    return true;
}

}  // namespace teltrace
