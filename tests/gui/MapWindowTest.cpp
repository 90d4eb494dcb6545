// The map view off screen: loading a scanned chart, calibrating it by three clicks, saving the
// calibration, and after a restart a decoded flight's track, markers and rings in their places
// while the map is panned and zoomed; the map's dialogs and menu.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <cmath>
#include <fstream>
#include <functional>
#include <sstream>

#include "app/CCaliDlg.h"
#include "app/CChartColoursDlg.h"
#include "app/CMainFrame.h"
#include "app/CRangeRingsDlg.h"
#include "app/CTeltraceView.h"
#include "app/TeltraceApp.h"
#include "core/display/HomeLocationFields.h"
#include "core/session/Document.h"
#include "support/BmpFile.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

// Qt's file dialog keeps its history in the user's configuration; these tests keep theirs in
// a folder of their own.
class SeparateQtConfiguration : public ::testing::Environment {
  public:
    void SetUp() override {
        qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(folder_.path().string()));
    }

  private:
    test::TempDir folder_;
};
[[maybe_unused]] ::testing::Environment* const kQtConfiguration =
    ::testing::AddGlobalTestEnvironment(new SeparateQtConfiguration);

// The chart: 600 x 400 pixels north up, 0.0001 degrees a pixel both ways, its top-left corner
// at 52.22 N 13.38 E. The synthesized flight starts at 52.2 N 13.4 E, pixel (200, 200), and
// drifts east.
constexpr int kChartWidth = 600;
constexpr int kChartHeight = 400;
constexpr double kTopLat = 52.22;
constexpr double kLeftLon = 13.38;
constexpr double kDegreesPerPixel = 0.0001;

double LatOf(double y) {
    return kTopLat - kDegreesPerPixel * y;
}
double LonOf(double x) {
    return kLeftLon + kDegreesPerPixel * x;
}
double XOf(double lon) {
    return (lon - kLeftLon) / kDegreesPerPixel;
}
double YOf(double lat) {
    return (kTopLat - lat) / kDegreesPerPixel;
}

// Dim colours, none of them a marker's or the track's.
uint32_t ChartColour(int x, int y) {
    return static_cast<uint32_t>((x * 7 % 64) << 16 | (y * 5 % 64) << 8 | (64 + (x + y) % 32));
}

AppOptions Options(const test::TempDir& dir) {
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/rs41/clean/clean.flac";
    o.mode = DecoderMode::Rs41;
    o.realtime = false;
    o.soundCard = false;
    return o;
}

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(20);
    return condition();
}

// Answers the modal windows a command opens, one after another, while it runs.
class ModalAnswers {
  public:
    explicit ModalAnswers(std::function<void(QWidget*)> answer) : answer_(std::move(answer)) {
        timer_.setInterval(20);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            if (QWidget* modal = QApplication::activeModalWidget()) answer_(modal);
        });
        timer_.start();
    }

  private:
    std::function<void(QWidget*)> answer_;
    QTimer timer_;
};

// Closes a window the test did not expect, so that it fails instead of waiting for ever.
void Unexpected(QWidget* modal) {
    ADD_FAILURE() << "unexpected window \"" << modal->windowTitle().toStdString() << "\"";
    if (auto* box = qobject_cast<QMessageBox*>(modal)) ADD_FAILURE() << box->text().toStdString();
    if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
}

// Chooses a file in Qt's file dialog (an empty path: the one proposed) by typing its path.
// (Selecting it would not reach the name field while that has the focus.)
void ChooseFile(QWidget* modal, const std::string& path) {
    auto* dialog = qobject_cast<QFileDialog*>(modal);
    auto* name = dialog ? dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
    if (!name) return Unexpected(modal);
    if (!path.empty()) name->setText(QString::fromStdString(path));
    static_cast<QDialog*>(dialog)->accept();  // the file dialog's own accept, through QDialog's
}

// Where the view shows an image pixel.
QPoint ScreenOf(const CTeltraceDoc& doc, const QWidget& view, double x, double y) {
    const MapState& map = doc.map;
    return {static_cast<int>((x - map.originX) * map.zoom + view.width() / 2),
            static_cast<int>((y - map.originY) * map.zoom + view.height() / 2)};
}

// Whether a pixel of one of the colours lies within `reach` pixels of a point.
bool ColourNear(const QImage& image, QPoint at, const std::vector<QColor>& colours, int reach = 2) {
    for (int dy = -reach; dy <= reach; ++dy) {
        for (int dx = -reach; dx <= reach; ++dx) {
            const QPoint p = at + QPoint(dx, dy);
            if (!image.rect().contains(p)) continue;
            for (const QColor& c : colours) {
                if (image.pixelColor(p) == c) return true;
            }
        }
    }
    return false;
}

QColor ToColor(int32_t colour) {
    return QColor(colour & 0xFF, colour >> 8 & 0xFF, colour >> 16 & 0xFF);
}

// How many of 36 directions around a centre meet a pixel of the colour at the radius.
int RingHits(const QImage& image, QPoint centre, double radius, const QColor& colour) {
    int hits = 0;
    for (int step = 0; step < 36; ++step) {
        const double angle = step * M_PI / 18;
        const QPoint on(centre.x() + static_cast<int>(std::lround(radius * std::cos(angle))),
                        centre.y() + static_cast<int>(std::lround(radius * std::sin(angle))));
        hits += ColourNear(image, on, {colour}, 2);
    }
    return hits;
}

void SendMouse(QWidget* view, QEvent::Type type, QPoint at, Qt::MouseButtons buttons,
               Qt::MouseButton button = Qt::LeftButton) {
    QMouseEvent event(type, QPointF(at), view->mapToGlobal(QPointF(at)), button, buttons,
                      Qt::NoModifier);
    QApplication::sendEvent(view, &event);
}

// Checks the picture of the decoded flight in the view as it stands.
void CheckFlight(TeltraceApp& app, const char* stage) {
    SCOPED_TRACE(stage);
    const CTeltraceDoc& doc = app.Doc();
    CTeltraceView& view = *app.Frame().View();
    const QImage image = view.grab().toImage();
    const PointHistory& p = doc.store.points;
    const int last = p.pointCount - 1;
    const std::vector<QColor> track = {ToColor(doc.settings.ascentGoodColour),
                                       ToColor(doc.settings.descentGoodColour)};
    for (int i : {2, last / 2, last - 12}) {
        const auto index = static_cast<size_t>(i);
        const QPoint at = ScreenOf(doc, view, XOf(p.pointLon[index]), YOf(p.pointLat[index]));
        EXPECT_TRUE(ColourNear(image, at, track)) << "track point " << i;
    }
    // The current marker: a circle of radius 10 about the newest point, and its 1 km ring.
    const QColor current = ToColor(doc.settings.currentColour);
    const auto lastIndex = static_cast<size_t>(last);
    const QPoint now = ScreenOf(doc, view, XOf(p.pointLon[lastIndex]), YOf(p.pointLat[lastIndex]));
    EXPECT_GE(RingHits(image, now, 10, current), 30);
    const double ring = 1 / 1.854 * (1 / 60.0 / kDegreesPerPixel) * doc.map.zoom;
    EXPECT_GE(RingHits(image, now, ring, current), 18) << "ring of " << ring << " pixels";
    EXPECT_LE(RingHits(image, now, ring * 0.8, current), 2);
    // The home marker.
    const QPoint home = ScreenOf(doc, view, 100, 300);
    EXPECT_GE(RingHits(image, home, 10, ToColor(doc.settings.homeColour)), 30);
    // The chart under it all: image pixel (450, 50) where the view shows it (or a neighbour,
    // as the nearest-pixel stretch may round either way at a boundary).
    std::vector<QColor> chartColours;
    for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx)
            chartColours.push_back(QColor::fromRgb(ChartColour(450 + dx, 50 + dy)));
    }
    EXPECT_TRUE(ColourNear(image, ScreenOf(doc, view, 450.5, 50.5), chartColours, 0));
}

TEST(MapWindow, CalibrateAChartThenFollowAFlightOnIt) {
    test::TempDir dir;
    const std::string chart = dir / "berlin.bmp";
    test::WriteBytes(chart, test::Bmp24(kChartWidth, kChartHeight, ChartColour));
    const struct { int x, y; } known[] = {{100, 100}, {500, 120}, {300, 350}};
    {
        TeltraceApp app(Options(dir));
        CTeltraceDoc& doc = app.Doc();
        doc.settings.chartDirectory = dir.path().string();
        doc.settings.ringMin = doc.settings.ringMax = doc.settings.ringStep = 1;
        doc.settings.launchLat = 52.2;  // the synthesized flight's launch site
        doc.settings.launchLon = 13.4;
        doc.settings.homeLat = LatOf(300);
        doc.settings.homeLon = LonOf(100);
        app.Frame().resize(900, 600);
        app.Frame().show();

        std::vector<std::string> messages;
        {
            ModalAnswers answers([&](QWidget* modal) {
                if (auto* box = qobject_cast<QMessageBox*>(modal)) {
                    messages.push_back(box->text().toStdString());
                    box->accept();
                } else {
                    ChooseFile(modal, chart);
                }
            });
            app.Frame().Run(CommandId::LoadMap);
        }
        EXPECT_EQ(doc.settings.mapname, chart);
        EXPECT_EQ(doc.settings.viewState, kMapViewState);
        EXPECT_EQ(messages,
                  std::vector<std::string>{dir / "berlin.clb" +
                                           " not found.\nCalibrate the map before use.\n"});
        ASSERT_TRUE(WaitFor([&] { return !doc.map.chart.Empty(); }, 5000));
        EXPECT_FALSE(app.Frame().Action(CommandId::CalibrationSave)->isEnabled());

        // Three clicks on known places, each answered with its position.
        CTeltraceView* view = app.Frame().View();
        for (const auto& k : known) {
            app.Frame().Run(CommandId::CalibrationAdd);
            EXPECT_TRUE(app.Frame().Action(CommandId::CalibrationAdd)->isChecked());
            QString shownX, shownY;
            {
                ModalAnswers answers([&](QWidget* modal) {
                    auto* dialog = dynamic_cast<CCaliDlg*>(modal);
                    if (!dialog) return Unexpected(modal);
                    EXPECT_EQ(dialog->windowTitle(), "Calibration point");
                    shownX = dialog->XField()->text();
                    shownY = dialog->YField()->text();
                    dialog->LatitudeField()->setText(
                        QString::fromStdString(HomeLatitudeText(LatOf(k.y))));
                    dialog->LongitudeField()->setText(
                        QString::fromStdString(HomeLongitudeText(LonOf(k.x))));
                    dialog->accept();
                });
                QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier,
                                  ScreenOf(doc, *view, k.x, k.y));
            }
            EXPECT_EQ(shownX.toInt(), k.x);
            EXPECT_EQ(shownY.toInt(), k.y);
            EXPECT_FALSE(doc.map.addPointMode);
        }
        ASSERT_EQ(doc.map.calibration.pointCount, 3);
        ASSERT_TRUE(doc.map.calibration.calibrated);
        app.Frame().RefreshCommandStates();
        ASSERT_TRUE(app.Frame().Action(CommandId::CalibrationSave)->isEnabled());
        {
            ModalAnswers answers([&](QWidget* modal) { ChooseFile(modal, ""); });  // as proposed
            app.Frame().Run(CommandId::CalibrationSave);
        }
        std::ifstream saved(dir / "berlin.clb");
        std::stringstream text;
        text << saved.rdbuf();
        EXPECT_EQ(text.str().substr(0, 47), "Point00,xy,100,100,in,deg,52,12.6000,N,013,23.4");
    }

    // After a restart the chart comes back calibrated, and a flight decoded from a recording
    // is drawn on it.
    TeltraceApp app(Options(dir));
    CTeltraceDoc& doc = app.Doc();
    EXPECT_EQ(doc.settings.viewState, kMapViewState);
    ASSERT_TRUE(doc.map.calibration.calibrated);
    EXPECT_EQ(doc.map.calibration.pointCount, 3);
    app.Frame().resize(900, 600);
    app.Frame().show();
    ASSERT_TRUE(WaitFor([&] { return !doc.map.chart.Empty(); }, 5000));
    EXPECT_EQ(doc.map.originX, kChartWidth / 2);
    app.Frame().Run(StartCommandOf(DecoderMode::Rs41));
    ASSERT_TRUE(doc.running);
    ASSERT_TRUE(WaitFor([&] { return !doc.running; }, 40000));
    ASSERT_GT(doc.store.points.pointCount, 40);
    CheckFlight(app, "as loaded");

    // Dragging moves the chart and everything on it with the pointer.
    CTeltraceView* view = app.Frame().View();
    const QPoint from(400, 300), to(340, 340);
    SendMouse(view, QEvent::MouseButtonPress, from, Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, (from + to) / 2, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseMove, to, Qt::LeftButton, Qt::NoButton);
    SendMouse(view, QEvent::MouseButtonRelease, to, Qt::NoButton);
    EXPECT_EQ(view->cursor().shape(), Qt::SizeAllCursor);
    EXPECT_EQ(doc.map.originX, kChartWidth / 2 + 60);
    EXPECT_EQ(doc.map.originY, kChartHeight / 2 - 40);
    SendMouse(view, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::NoButton);
    EXPECT_EQ(doc.map.originX, kChartWidth / 2 + 60);  // the drag has ended
    CheckFlight(app, "dragged");

    // The wheel towards the user zooms in, about the view's centre.
    QWheelEvent wheel(QPointF(200, 200), view->mapToGlobal(QPointF(200, 200)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view, &wheel);
    EXPECT_EQ(doc.map.zoom, 1.5);
    CheckFlight(app, "zoomed in");

    // Shift-click: the search centre is the position under the pointer.
    QTest::mouseClick(view, Qt::LeftButton, Qt::ShiftModifier, ScreenOf(doc, *view, 400, 100));
    EXPECT_NEAR(doc.store.flight.searchCentre.latitude, LatOf(100), 3 * kDegreesPerPixel);
    EXPECT_NEAR(doc.store.flight.searchCentre.longitude, LonOf(400), 3 * kDegreesPerPixel);
}

TEST(MapWindow, MenusAndDialogs) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    CTeltraceDoc& doc = app.Doc();
    app.Frame().show();
    QMenu* mapMenu = nullptr;
    for (QAction* a : app.Frame().menuBar()->actions()) {
        if (a->text() == "&Map") mapMenu = a->menu();
    }
    ASSERT_NE(mapMenu, nullptr);
    QStringList entries;
    for (QAction* a : mapMenu->actions()) {
        if (!a->isSeparator()) entries << a->text();
    }
    EXPECT_EQ(entries, (QStringList{"Load a map", "Zoom in", "Zoom out", "Chart colours",
                                    "Centre on the flight", "Open in OpenStreetMap",
                                    "Open in web map", "Web map URL", "Tile server URL",
                                    "Static map image", "Calibration", "Range rings"}));

    // Chart colours: six hexadecimal digits each; what does not read keeps its colour.
    {
        CChartColoursDlg dialog(doc.settings, &app.Frame());
        ASSERT_EQ(dialog.Fields().size(), 12u);
        EXPECT_EQ(dialog.Fields()[0]->text(), "7FFF7F");   // ascent, good
        EXPECT_EQ(dialog.Fields()[3]->text(), "00C8C8");   // descent, bad
        EXPECT_EQ(dialog.Fields()[11]->text(), "7F7FFF");  // aiming point
        dialog.Fields()[0]->setText("12ab");
        dialog.Fields()[1]->setText("not a colour");
        dialog.Fields()[2]->setText("1000000");
        dialog.accept();
    }
    EXPECT_EQ(doc.settings.ascentGoodColour, 0x12AB);
    EXPECT_EQ(doc.settings.ascentBadColour, 0xC80000);
    EXPECT_EQ(doc.settings.descentGoodColour, 0x0000FF);

    {
        CRangeRingsDlg dialog(doc.settings, &app.Frame());
        EXPECT_EQ(dialog.windowTitle(), "Range Rings");
        EXPECT_EQ(dialog.MinimumField()->value(), 5);
        EXPECT_EQ(dialog.MaximumField()->value(), 200);
        EXPECT_EQ(dialog.StepField()->value(), 5);
        dialog.MinimumField()->setValue(2);
        dialog.MaximumField()->setValue(50);
        dialog.StepField()->setValue(0);  // at least 1 km
        dialog.accept();
    }
    EXPECT_EQ(doc.settings.ringMin, 2);
    EXPECT_EQ(doc.settings.ringMax, 50);
    EXPECT_EQ(doc.settings.ringStep, 1);

    // A calibration point dialog keeps OK back until every field reads.
    {
        CCaliDlg dialog(12, 34, &app.Frame());
        dialog.LatitudeField()->setText("N37 11.1");
        dialog.LongitudeField()->setText("somewhere");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
        dialog.LongitudeField()->setText("w8 36.0");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dialog.Point().x, 12);
        EXPECT_DOUBLE_EQ(dialog.Point().latitude, 37.185);
        EXPECT_DOUBLE_EQ(dialog.Point().longitude, -8.6);
    }

    // File open loads a map while the map is shown (elsewhere a recorded flight): a JPEG under
    // 1000 bytes is refused in the title.
    doc.settings.viewState = kMapViewState;
    app.Frame().RefreshCommandStates();
    ASSERT_TRUE(app.Frame().Action(CommandId::FileOpen)->isEnabled());
    doc.settings.chartDirectory = dir.path().string();
    const std::string small = dir / "small.jpg";
    test::WriteBytes(small, std::vector<uint8_t>(999, 0xFF));
    test::WriteBytes(dir / "small.clb", {});
    {
        ModalAnswers answers([&](QWidget* modal) { ChooseFile(modal, small); });
        app.Frame().Run(CommandId::FileOpen);
    }
    EXPECT_EQ(doc.settings.mapname, small);
    ASSERT_TRUE(WaitFor([&] { return doc.settings.mapname.empty(); }, 5000));
    EXPECT_EQ(app.Frame().windowTitle(), "Teltrace from Orvane - JPEG file too small");
}

// A newcomer without a chart: the flight on the plain map, centred on its newest point, and a
// drag that moves it with the pointer.
TEST(MapWindow, FlightWithoutAChart) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    CTeltraceDoc& doc = app.Doc();
    ASSERT_TRUE(doc.settings.mapname.empty());
    doc.settings.viewState = kMapViewState;
    doc.settings.currentRings = 0;  // the marker alone
    PointHistory& p = doc.store.points;
    for (int i = 0; i < 20; ++i) {
        const auto k = static_cast<size_t>(p.pointCount);
        p.pointLat[k] = 52 + i / 600.0;  // 0.1' a point: 0.6 pixels
        p.pointLon[k] = 13;
        p.pointResidual[k] = 0.5;
        p.pointGpsTimeOk[k] = 1;
        p.AdvancePoint();
    }
    app.Frame().show();
    CTeltraceView& view = *app.Frame().View();
    const QPoint centre(view.width() / 2, view.height() / 2);
    const QColor track = ToColor(doc.settings.ascentGoodColour);
    const QColor current = ToColor(doc.settings.currentColour);
    QImage image = view.grab().toImage();
    EXPECT_TRUE(ColourNear(image, centre, {track}, 1));
    EXPECT_GE(RingHits(image, centre, 10, current), 30);
    // The first point lies 1.9' south: 11.4 pixels below the centre.
    EXPECT_TRUE(ColourNear(image, centre + QPoint(0, 11), {track}, 1));

    SendMouse(&view, QEvent::MouseButtonPress, centre, Qt::LeftButton);
    SendMouse(&view, QEvent::MouseMove, centre + QPoint(60, 40), Qt::LeftButton);
    SendMouse(&view, QEvent::MouseButtonRelease, centre + QPoint(60, 40), Qt::NoButton);
    EXPECT_FALSE(doc.map.followFlight);
    image = view.grab().toImage();
    EXPECT_GE(RingHits(image, centre + QPoint(60, 40), 10, current), 30);
    EXPECT_LT(RingHits(image, centre, 10, current), 10);
}

}  // namespace
}  // namespace teltrace
