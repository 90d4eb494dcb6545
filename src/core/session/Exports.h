// The stored flight written to files the user names (measured parameters, the height profile),
// and a ground track read back into the points. Numbers are written and read with a dot
// whatever the desktop's locale.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace teltrace {

class CTeltraceDoc;
class UiHost;
struct AnalogueRecords;
struct Settings;
struct SondeStore;

// "Export parameters": the analogue medians (RS80); in the RS92 and RS41 modes every point
// (with `crcIgnore` 0 only those with good status and PTU blocks) as its temperature, humidity
// and pressure channels normalised between the two reference channels - a point whose
// references are equal has no such values and is left out; nothing in the other modes.
std::string ParameterExportText(const Settings& settings, const SondeStore& store,
                                const AnalogueRecords& analogue);
// "Export height profile": GPS time and height of every point with a solved position.
std::string HeightProfileText(const SondeStore& store);

// Least squares of the published temperature, interpolated in pressure at each point with a
// good PTU block below 100 hPa within the published levels, as a fifth-degree polynomial of
// the point's RS92 temperature ratio; the scan ends at the first point at or above 100 hPa.
// Nothing when the points do not fix the six coefficients (fewer than three levels, too few
// points).
std::optional<std::array<double, 6>> FitPublicTemperature(const SondeStore& store);
// "Export calibration": the first 512 bytes of the calibration image in hexadecimal, the 66
// tagged coefficients, and with a published sounding held the fitted temperature coefficients,
// which from then on give the RS92 temperature of every point. A fit that cannot be made
// leaves the coefficients in use as they were.
std::string CalibrationExportText(SondeStore& store);

// Reads the levels of "published.txt": after the line holding "Observations at " with the
// flight's hour, day, month name and year (from `missiondatetime`) and four heading lines,
// the rows of pressure, height, temperature, dew point and humidity (or pressure, height and
// temperature alone) up to the first other row, with the wind of the listing's direction and
// speed columns where they hold one. Without that line, or while `missiondatetime`
// holds no date, the levels held stay. False when the file could not be opened.
bool ReadPublishedSounding(SondeStore& store, const std::string& path);
// `LoadPublishedSounding`: the log directory's "published.txt", then every view redrawn.
void LoadPublishedSounding(CTeltraceDoc& doc);

bool ParameterExportEnabled(const CTeltraceDoc& doc);
bool CalibrationExportEnabled(const CTeltraceDoc& doc);
bool HeightProfileExportEnabled(const CTeltraceDoc& doc);

// The save dialog in the log directory with the flight's default name, then the file.
void ExportParameters(CTeltraceDoc& doc, UiHost& ui);
void ExportHeightProfile(CTeltraceDoc& doc, UiHost& ui);
void ExportCalibration(CTeltraceDoc& doc, UiHost& ui);

// Reads the lines of a ground track file ("%d %lf %lf %lf %lf": number, latitude, longitude,
// height, quality) into the points from the first on, with their block flags set; the quality
// becomes the residual. Lines that do not give all five are skipped; a line past the history's
// last slot rewrites that slot and is told as "too many data lines". False when the file could
// not be opened.
bool ReadGroundTrack(SondeStore& store, UiHost& ui, const std::string& path);
// "Load a ground track": the file chosen among "ground*.txt" in the log directory.
void LoadGroundTrack(CTeltraceDoc& doc, UiHost& ui);

}  // namespace teltrace
