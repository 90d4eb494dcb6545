// "GPS arm" and "GPS post-process" from the menu, off screen: the launch-data dialog and the
// orbit file chooser filled as a user would, a synthesized RS92 flight decoded armed, and the
// same flight decoded unarmed and post-processed into the same track.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QButtonGroup>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/CLaunchDlg.h"
#include "app/CMainFrame.h"
#include "app/QtUiHost.h"
#include "app/TeltraceApp.h"
#include "core/display/InfoWindowPainter.h"
#include "core/display/SondeFinderPainter.h"
#include "core/session/Document.h"
#include "core/util/Text.h"
#include "support/RecordingCanvas.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

const std::string kCase = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/rs92sgp/gps_3d/";

AppOptions Options(const test::TempDir& dir) {
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.sourceFile = kCase + "gps_3d.flac";
    o.mode = DecoderMode::Rs92Sgp;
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

// Plays the user through the launch-data dialog and then the orbit file chooser, whichever is
// open; stops after the chooser.
class LaunchDataPlayer {
  public:
    explicit LaunchDataPlayer(std::string orbitFile) : file_(std::move(orbitFile)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { Step(); });
        timer_.start(20);
    }
    bool dialogSeen = false, chooserSeen = false;
    std::string chooserTitle;

  private:
    void Step() {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* d = dynamic_cast<CLaunchDlg*>(modal); d && !dialogSeen) {
            dialogSeen = true;
            d->DateField()->setText(QStringLiteral("20261216"));
            d->HourField()->setValue(12);
            d->LatitudeField()->setValue(52.2);
            d->LongitudeField()->setValue(13.4);
            d->QnhField()->setValue(1013.25);
            d->OrbitKindGroup()->button(0)->setChecked(true);
            d->SolutionGroup()->button(1)->setChecked(true);
            d->accept();
        } else if (auto* f = qobject_cast<QFileDialog*>(modal); f && dialogSeen) {
            chooserSeen = true;
            chooserTitle = f->windowTitle().toStdString();
            if (auto* name = f->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(QString::fromStdString(file_));
            static_cast<QDialog*>(f)->accept();
            timer_.stop();
        } else if (auto* other = qobject_cast<QDialog*>(modal);
                   other && !dynamic_cast<CLaunchDlg*>(modal) &&
                   !qobject_cast<QFileDialog*>(modal)) {
            // A message nobody expected: said, and closed so that the test ends.
            ADD_FAILURE() << "unexpected dialog: " << other->windowTitle().toStdString();
            other->reject();
        }
    }
    std::string file_;
    QTimer timer_;
};

std::string TrackOf(const test::TempDir& dir) {
    for (const auto& entry : std::filesystem::directory_iterator(dir / "logs")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("groundtrack", 0) != 0 || name.find(".txt") == std::string::npos) continue;
        std::ifstream in(entry.path());
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    return {};
}

TEST(GpsArm, ArmedFlightShowsItsPositionAndPostProcessingWritesTheSameTrack) {
    test::TempDir armedDir;
    std::string armedTrack;
    {
        TeltraceApp app(Options(armedDir));
        app.Frame().show();
        QAction* arm = app.Frame().Action(CommandId::GpsArm);
        ASSERT_NE(arm, nullptr);
        EXPECT_TRUE(arm->isEnabled());
        EXPECT_FALSE(arm->isChecked());
        {
            LaunchDataPlayer player(kCase + "almanac.txt");
            app.Frame().Run(CommandId::GpsArm);
            EXPECT_TRUE(player.dialogSeen);
            EXPECT_TRUE(player.chooserSeen);
            EXPECT_EQ(player.chooserTitle, "Choose the topical GPS satellites SEM almanac file");
        }
        ASSERT_EQ(app.Doc().gps.gpsArmed, 1);
        EXPECT_TRUE(arm->isChecked());
        EXPECT_EQ(app.Doc().gps.solutionMode, 1);

        app.Doc().settings.geServer = 1;  // the live KML document is kept (not served)
        app.Frame().Run(CommandId::FinderWindow);
        app.Frame().Run(StartCommandOf(DecoderMode::Rs92Sgp));
        ASSERT_TRUE(WaitFor([&] { return !app.Doc().running; }));
        const CTeltraceDoc& doc = app.Doc();
        const int last = doc.store.points.pointCount - 1;
        ASSERT_GT(last, 10);
        // The last frame's truth: 2018, 18 s after launch at 5 m/s from 52.2, 13.4.
        EXPECT_NEAR(doc.store.record.latitude, doc.store.points.pointLat[last], 1e-9);
        EXPECT_NEAR(doc.store.record.latitude, 52.2, 0.01);
        EXPECT_NEAR(doc.store.record.longitude, 13.4, 0.05);
        EXPECT_GT(doc.store.record.residual, 0);
        EXPECT_LT(doc.store.record.residual, 0.01);
        EXPECT_EQ(doc.finder.record.sondeLat, doc.store.points.pointLat[last]);
        EXPECT_TRUE(doc.store.points.pointPositionOk[last]);
        // What the two windows paint: the solved position, height and residual.
        auto painted = [](const test::RecordingCanvas& canvas, const std::string& text) {
            return std::any_of(canvas.texts.begin(), canvas.texts.end(),
                               [&](const auto& item) { return item.text == text; });
        };
        test::RecordingCanvas info;
        PaintInfoWindow(info, doc.store.record);
        EXPECT_TRUE(painted(info, Format("%1.5lf\xB0N", doc.store.record.latitude)));
        EXPECT_TRUE(painted(info, Format("%1.5lf\xB0"
                                         "E",
                                         doc.store.record.longitude)));
        EXPECT_TRUE(painted(info, Format("%1.0lf m", doc.store.record.residual * 1000)));
        EXPECT_TRUE(painted(info, Format("%1.0lfm ^%1.0lfm/s", doc.store.record.altitude,
                                         doc.store.record.vspeed)));
        test::RecordingCanvas finder;
        PaintSondeFinder(finder, doc.finder.record);
        EXPECT_TRUE(painted(finder, Format("%1.0lf m", doc.store.points.pointHeight[last])));
        // Every solved frame against the flight's truth, and the live KML at the last one.
        std::ifstream truthFile(kCase + "truth.jsonl");
        double worst = 0;
        int compared = 0;
        for (std::string line; std::getline(truthFile, line);) {
            int frame = 0;
            double lat = 0, lon = 0, alt = 0;
            std::sscanf(line.c_str() + line.find("\"frame\":"), "\"frame\":%d", &frame);
            std::sscanf(line.c_str() + line.find("\"lat\":"), "\"lat\":%lf,\"lon\":%lf,\"alt\":%lf",
                        &lat, &lon, &alt);
            for (int n = 0; n <= last; ++n) {
                const PointHistory& p = doc.store.points;
                if (p.pointFrameNumber[n] != frame || !p.pointPositionOk[n]) continue;
                const double north = (p.pointLat[n] - lat) * 111240;
                const double east = (p.pointLon[n] - lon) * 111240 * std::cos(lat * M_PI / 180);
                worst = std::max(worst, std::hypot(north, east));
                EXPECT_NEAR(p.pointHeight[n], alt, 20) << frame;
                ++compared;
            }
        }
        EXPECT_GE(compared, last);
        EXPECT_LT(worst, 10);
        const std::string kml = *doc.googleEarth.document.text.Current();
        EXPECT_NE(kml.find(Format("<coordinates>%1.5lf,%1.5lf,", doc.store.points.pointLon[last],
                                  doc.store.points.pointLat[last])),
                  std::string::npos)
            << kml;
        armedTrack = TrackOf(armedDir);
        EXPECT_FALSE(armedTrack.empty());

        app.Frame().Run(CommandId::GpsArm);  // disarms without a dialog
        EXPECT_EQ(app.Doc().gps.gpsArmed, 0);
        EXPECT_FALSE(arm->isChecked());
    }

    test::TempDir storedDir;
    TeltraceApp app(Options(storedDir));
    app.Frame().show();
    EXPECT_FALSE(app.Frame().Action(CommandId::GpsPostProcess)->isEnabled());
    app.Frame().Run(StartCommandOf(DecoderMode::Rs92Sgp));
    ASSERT_TRUE(WaitFor([&] { return !app.Doc().running; }));
    ASSERT_EQ(app.Doc().store.points.pointPositionOk[5], 0);
    app.Frame().RefreshCommandStates();
    EXPECT_TRUE(app.Frame().Action(CommandId::GpsPostProcess)->isEnabled());
    {
        LaunchDataPlayer player(kCase + "almanac.txt");
        app.Frame().Run(CommandId::GpsPostProcess);
        EXPECT_TRUE(player.chooserSeen);
    }
    EXPECT_EQ(app.Doc().gps.gpsArmed, 0);
    EXPECT_EQ(app.Doc().store.points.pointPositionOk[5], 1);
    EXPECT_EQ(TrackOf(storedDir), armedTrack);
}

TEST(GpsArm, LaunchDialogShowsTheValuesAndAppliesASite) {
    LaunchDialogValues v;
    v.latitude = 48.1;
    v.longitude = -11.6;
    v.dateText = "20261215";
    v.hour = 18;
    v.kind = OrbitDataKind::Rinex;
    v.solutionMode = 1;
    CLaunchDlg dialog(v, {{"Camborne", 50.2, -5.3, 87}, {"Lindenberg", 52.21, 14.12, 98}}, nullptr);
    EXPECT_EQ(dialog.windowTitle(), "GPS tracking - Launch data");
    EXPECT_EQ(dialog.SiteList()->count(), 2);
    EXPECT_EQ(dialog.QnhField()->value(), 1013.2);
    EXPECT_EQ(dialog.OrbitKindGroup()->checkedId(), 2);
    EXPECT_EQ(dialog.SolutionGroup()->checkedId(), 1);
    const LaunchDialogValues same = dialog.Values();
    EXPECT_EQ(same.latitude, 48.1);
    EXPECT_EQ(same.longitude, -11.6);
    EXPECT_EQ(same.dateText, "20261215");
    EXPECT_EQ(same.hour, 18);
    EXPECT_EQ(same.kind, OrbitDataKind::Rinex);
    dialog.SiteList()->setCurrentRow(1);
    dialog.ApplySelectedSite();
    EXPECT_EQ(dialog.Values().latitude, 52.21);
    EXPECT_EQ(dialog.Values().longitude, 14.12);
}

}  // namespace
}  // namespace teltrace
