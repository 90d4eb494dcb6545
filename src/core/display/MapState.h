// The map's state and operations: the chart (its name is the setting `Mapname`, its image is
// read once per load), the view's origin and zoom, the calibration and its ".clb" file, the
// menu toggles, and the map's own pointer actions - dragging, the calibration click and the
// search centre. Owned by the document for its whole life; the painter reads it.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>
#include <string>

#include "core/display/ChartCalibration.h"
#include "core/display/ViewModes.h"
#include "core/interfaces/Canvas.h"
#include "core/interfaces/RasterImage.h"
#include "core/model/Settings.h"
#include "core/model/SondeStore.h"

namespace teltrace {

class UiHost;
class JpegDecoder;
class TileCache;

// The view mode that shows the map.
inline constexpr int32_t kMapViewState = static_cast<int32_t>(ViewMode::Map);

// Whether the view shows the map: view mode 9 in every decoder mode but the analogue ones.
bool MapShown(const Settings& settings);

// Where image pixels land in a view of a given size, and back. Screen positions are truncated
// to whole pixels by the caller once it knows they lie inside the view.
struct MapViewport {
    double zoom = 1;
    int32_t originX = 0;  // image pixel at the centre of the view
    int32_t originY = 0;
    int halfWidth = 0;  // integer halves of the view's size
    int halfHeight = 0;

    ImagePoint ScreenOf(ImagePoint image) const {
        return {(image.x - originX) * zoom + halfWidth, (image.y - originY) * zoom + halfHeight};
    }
    ImagePoint ImageOf(double screenX, double screenY) const {
        return {(screenX - halfWidth) / zoom + originX, (screenY - halfHeight) / zoom + originY};
    }
};

// A drag of the map: where it started on the screen (x = -1: none under way) and the origin
// at that moment (without a chart: the position at the centre).
struct MapDrag {
    int startX = -1;
    int startY = 0;
    int32_t startOriginX = 0;
    int32_t startOriginY = 0;
    LatLon startCentre;
};

// The plain map's scale at zoom 1: about 250 km across a view of 800 pixels, the size of a
// flight.
inline constexpr double kPlainPixelsPerMinute = 6;

// Where positions land on a view: the geographic transform to image pixels and the view of
// those pixels. Without a chart the "image" is a plain projection whose pixel (0, 0) is the
// position at the centre of the view: north up, square at the centre's latitude.
struct MapProjection {
    ChartCalibration calibration;
    MapViewport viewport;
    bool plain = false;
};

// A longitude within -180 ... 180 however far the map went round.
inline double WrappedLongitude(double lon) {
    return std::remainder(lon, 360.0);
}

// The plain projection about a centre at a scale (pixels per minute of latitude).
ChartCalibration PlainCalibration(const LatLon& centre, double pixelsPerMinute);
// The newest track point the map draws (a position solution with a residual below 10 km).
std::optional<LatLon> LatestTrackPosition(const SondeStore& store);
// What the plain map centres on while it follows the flight: the newest track point, else
// the launch site, else the home location; nothing while none is known.
std::optional<LatLon> FlightCentre(const SondeStore& store, const Settings& settings);

class MapState {
  public:
    MapState(Settings& settings, UiHost& ui, JpegDecoder* jpeg);

    // Set when a chart has been chosen: the next paint reads the image.
    bool reloadChart = false;
    RasterImage chart;
    int32_t originX = 0;
    int32_t originY = 0;
    // When not 0, the position the origin is set to once the chart is read.
    LatLon initialCentre;
    double zoom = 1;
    ChartCalibration calibration;
    bool addPointMode = false;
    bool showPoints = false;
    bool geoGrid = false;
    MapDrag drag;

    // Without a chart the map centres on the flight and follows it until it is dragged.
    bool followFlight = true;
    LatLon plainCentre;  // the plain map's centre once dragged
    // The web-map tiles drawn under the map without a chart when `TileUrl` is set; none in a
    // program that cannot fetch them.
    TileCache* tiles = nullptr;

    CalibrationRandom& Random() { return random_; }
    MapViewport Viewport(int width, int height) const;
    // No chart is loaded: the map is drawn on the plain projection.
    bool Plain() const { return settings_.mapname.empty(); }
    // The chart's projection, or the plain one about the flight (nothing while no position
    // is known).
    std::optional<MapProjection> Projection(int width, int height, const SondeStore& store) const;
    // Follows the flight again after a drag.
    void CentreOnFlight();

    // Reads the chart's ".clb" and fits it (a missing file is reported and leaves no points),
    // then has the chart read afresh at the next paint, centred on `centre`.
    void LoadCalibration(const LatLon& centre = {});
    // Whether a chart waits to be read. Reading it may ask the user something, so the front
    // end does it outside its paint.
    bool ChartDue() const { return reloadChart && !settings_.mapname.empty(); }
    // Reads the chart that is due into `chart` and centres the view on it; false when it
    // could not be read (the user has been told, and the map shows no chart).
    bool PrepareChart();

    // The menu commands.
    void LoadMap();  // "Load a map"
    void ChooseChartDirectory();
    void ToggleAddPoint() { addPointMode = !addPointMode; }
    void ClearCalibration();
    void SaveCalibration();
    void ToggleShowPoints();
    void ToggleGeoGrid();
    void ZoomIn();
    void ZoomOut();
    // Shows a change of what the map draws at once.
    void Redraw();

    // The position under a screen point (Shift-click sets the search centre with it); nothing
    // while the chart is not calibrated.
    std::optional<LatLon> PositionAt(int x, int y, int width, int height,
                                     const SondeStore& store) const;
    // The image pixel a calibration click stands for.
    CanvasPoint CalibrationPixelAt(int x, int y, int width, int height) const;
    // The calibration dialog's OK: keeps the point, ends the add mode and fits again once
    // there are three points or more. Its Cancel just ends the add mode.
    void AddCalibrationPoint(const CalibrationPoint& point);
    void CancelCalibrationPoint() { addPointMode = false; }

    void StartDrag(int x, int y, const SondeStore& store);
    // Moves the origin with a drag under way; true when it moved.
    bool DragTo(int x, int y);
    void EndDrag() { drag.startX = -1; }

  private:
    Settings& settings_;
    UiHost& ui_;
    JpegDecoder* jpeg_;
    CalibrationRandom random_;
};

}  // namespace teltrace
