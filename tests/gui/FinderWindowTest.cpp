// The sonde finder window off screen: the toggle command and the position kept in HomX/HomY,
// the fixed drawing clipped on a small screen, the home location dialog, and the window
// following a decoded flight.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <cmath>

#include "app/CHomeDlg.h"
#include "app/CMainFrame.h"
#include "app/QtCanvas.h"
#include "app/QtUiHost.h"
#include "app/SondeFinderWnd.h"
#include "app/TeltraceApp.h"
#include "core/display/CoordinateFormats.h"
#include "core/display/HomeLocationFields.h"
#include "core/display/SondeFinderPainter.h"
#include "core/session/Document.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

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

bool WaitUntil(const std::function<bool()>& condition, int milliseconds) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(20);
    return condition();
}

TEST(FinderWindow, ToggleKeepsThePositionInHomXHomY) {
    test::TempDir dir;
    {
        TeltraceApp app(Options(dir));
        app.Frame().show();
        QAction* toggle = app.Frame().Action(CommandId::FinderWindow);
        ASSERT_NE(toggle, nullptr);
        EXPECT_EQ(toggle->text(), "Sonde finder window");
        bool onToolbar = false;
        for (const QToolBar* bar : app.Frame().findChildren<QToolBar*>()) {
            for (const QAction* a : bar->actions())
                onToolbar = onToolbar || a->text() == "Finder";
        }
        EXPECT_TRUE(onToolbar);

        app.Frame().Run(CommandId::FinderWindow);
        SondeFinderWnd* finder = app.Host().FinderWindow();
        ASSERT_NE(finder, nullptr);
        EXPECT_TRUE(toggle->isChecked());
        EXPECT_EQ(finder->windowTitle(), "Sonde finder");
        EXPECT_EQ(finder->pos(), QPoint(150, 150));
        EXPECT_TRUE(WaitUntil([&] { return finder->Paints() >= 1; }, 2000));

        finder->move(210, 95);
        app.Frame().Run(CommandId::FinderWindow);
        EXPECT_EQ(app.Host().FinderWindow(), nullptr);
        EXPECT_FALSE(toggle->isChecked());
        EXPECT_EQ(app.Doc().settings.homX, 210);
        EXPECT_EQ(app.Doc().settings.homY, 95);

        app.Frame().Run(CommandId::FinderWindow);
        ASSERT_NE(app.Host().FinderWindow(), nullptr);
        EXPECT_EQ(app.Host().FinderWindow()->pos(), QPoint(210, 95));
        app.Host().FinderWindow()->move(60, 70);
        // A close from the window system goes the command's way.
        app.Host().FinderWindow()->close();
        ASSERT_TRUE(WaitUntil([&] { return app.Host().FinderWindow() == nullptr; }, 2000));
        EXPECT_EQ(app.Doc().settings.homX, 60);
        app.Frame().Run(CommandId::FinderWindow);  // left open at exit
        app.Host().FinderWindow()->move(33, 44);
    }
    TeltraceApp again(Options(dir));
    EXPECT_EQ(again.Doc().settings.homX, 33);
    EXPECT_EQ(again.Doc().settings.homY, 44);
    EXPECT_FALSE(again.Doc().finder.Shown());  // closed at program start
}

// The finder drawn straight into a 420 x 240 image.
QImage FullDrawing(const FinderRecord& record) {
    QImage image(kFinderPaintWidth, kFinderPaintHeight, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter painter(&image);
    QtCanvas canvas(painter);
    PaintSondeFinder(canvas, record);
    return image;
}

TEST(FinderWindow, SmallScreenClipsTheDrawingInsteadOfScalingIt) {
    FinderRecord record;
    record.sondeLat = 52.2;
    record.sondeLon = 13.4;
    record.sondeAlt = 2000;
    record.refLat = 52.1;
    record.refLon = 13.3;
    record.sondeColour = 0x00FFFF;
    record.refHeading = 30;
    const QImage full = FullDrawing(record);

    SondeFinderWnd small(record, QSize(500, 300));
    EXPECT_EQ(small.size(), QSize(300, 167));
    const QImage shown = small.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(shown.size(), QSize(300, 167));
    // Pixel for pixel the top-left of the full drawing (the rasteriser may round a wide line
    // differently on the clip edge itself).
    int different = 0;
    for (int y = 0; y < shown.height() - 1; ++y) {
        for (int x = 0; x < shown.width() - 1; ++x)
            different += shown.pixel(x, y) != full.pixel(x, y);
    }
    EXPECT_EQ(different, 0);

    SondeFinderWnd large(record, QSize(1920, 1080));
    EXPECT_EQ(large.size(), QSize(430, 240));
    const QImage wide = large.grab().toImage();
    EXPECT_EQ(wide.pixelColor(425, 120), QColor(Qt::black));  // beyond the drawing
    EXPECT_EQ(wide.pixelColor(310, 5), QColor(Qt::white));    // the lubber mark
}

TEST(FinderWindow, HomeLocationDialog) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    {
        CHomeDlg dialog(app.Doc(), &app.Frame());
        EXPECT_EQ(dialog.windowTitle(), "Home location");
        EXPECT_EQ(dialog.LatitudeField()->text(), "N37 11.70000");
        EXPECT_EQ(dialog.LongitudeField()->text(), "W008 36.00000");
        EXPECT_EQ(dialog.AltitudeField()->text(), "0");
        dialog.LatitudeField()->setText("N52 9.0");
        dialog.reject();
    }
    EXPECT_EQ(app.Doc().settings.homeLat, 37.195);
    CHomeDlg dialog(app.Doc(), &app.Frame());
    dialog.LatitudeField()->setText("N52 9.0");
    dialog.LongitudeField()->setText("E13 21");
    dialog.AltitudeField()->setText("40");
    dialog.accept();
    EXPECT_DOUBLE_EQ(app.Doc().settings.homeLat, 52.15);
    EXPECT_DOUBLE_EQ(app.Doc().settings.homeLon, 13.35);
    EXPECT_DOUBLE_EQ(app.Doc().settings.homeAlt, 40);
    EXPECT_DOUBLE_EQ(app.Doc().store.flight.reference.latitude, 52.15);
    EXPECT_DOUBLE_EQ(app.Doc().store.flight.reference.height, 40);

    // A latitude that cannot be is refused with a message; the dialog stays open.
    CHomeDlg wrong(app.Doc(), &app.Frame());
    wrong.show();
    wrong.LatitudeField()->setText("N95 0");
    wrong.LongitudeField()->setText("E14 0");
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    wrong.accept();
    EXPECT_EQ(shown.toStdString(), kLatitudeOutOfRange);
    EXPECT_TRUE(wrong.isVisible());
    EXPECT_DOUBLE_EQ(app.Doc().settings.homeLat, 52.15);
    EXPECT_DOUBLE_EQ(app.Doc().settings.homeLon, 13.35);
}

// The colour at a point of the rose at a radius and a bearing relative to the heading.
QColor RoseColour(const QImage& image, double radius, double bearing) {
    const double angle = bearing * M_PI / 180;
    return image.pixelColor(310 + static_cast<int>(std::lround(radius * std::sin(angle))),
                            120 - static_cast<int>(std::lround(radius * std::cos(angle))));
}

TEST(FinderWindow, FollowsADecodedFlightFromTheHomeLocation) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    app.Frame().show();
    CTeltraceDoc& doc = app.Doc();
    doc.settings.homeLat = 52.15;  // 6.5 km south-west of the launch site
    doc.settings.homeLon = 13.35;
    doc.settings.homeAlt = 40;
    doc.store.flight.reference = {52.15, 13.35, 40};
    app.Frame().Run(CommandId::FinderWindow);
    SondeFinderWnd* finder = app.Host().FinderWindow();
    ASSERT_NE(finder, nullptr);
    EXPECT_EQ(doc.finder.record.sondeLat, 0);  // nothing decoded yet: no needle

    app.Frame().Run(StartCommandOf(DecoderMode::Rs41));
    ASSERT_TRUE(WaitUntil([&] { return doc.store.points.pointCount >= 6; }, 20000));
    const FinderRecord early = doc.finder.record;
    EXPECT_EQ(early.sondeLat, doc.store.flight.lastGoodPosition.latitude);
    EXPECT_EQ(early.refLat, 52.15);
    const FinderGeometry first = ComputeFinderGeometry(
        early.sondeLat, early.sondeLon, early.sondeAlt, 52.15, 13.35, 40, early.refHeading);
    // The launch site from home: north-east, about 6.6 km, a few metres above the horizon.
    EXPECT_NEAR(first.azimuth, 32, 3);
    EXPECT_NEAR(first.horizontalRangeKm, 6.6, 0.3);

    ASSERT_TRUE(WaitUntil([&] { return doc.store.points.pointCount >= 20; }, 20000));
    // The housekeeping timer repaints the window with the newest target.
    const int paints = finder->Paints();
    ASSERT_TRUE(WaitUntil([&] { return finder->Paints() > paints; }, 6000));
    const FinderRecord late = doc.finder.record;
    EXPECT_EQ(late.sondeLat, doc.store.flight.lastGoodPosition.latitude);
    EXPECT_EQ(late.sondeAlt, doc.store.flight.lastGoodPosition.height);
    const FinderGeometry later = ComputeFinderGeometry(late.sondeLat, late.sondeLon, late.sondeAlt,
                                                       52.15, 13.35, 40, late.refHeading);
    EXPECT_GT(late.sondeAlt, early.sondeAlt + 50);  // climbing at 5 m/s
    EXPECT_GT(later.elevation, first.elevation);
    EXPECT_GT(later.slantRangeKm, first.slantRangeKm);

    // The sonde needle (CurrentColour, yellow) points along the relative bearing.
    const QImage image = finder->grab().toImage();
    const FinderGeometry painted =
        ComputeFinderGeometry(doc.finder.record.sondeLat, doc.finder.record.sondeLon,
                              doc.finder.record.sondeAlt, 52.15, 13.35, 40, 0);
    EXPECT_EQ(RoseColour(image, 80, painted.relativeBearing), QColor(255, 255, 0));
    EXPECT_EQ(RoseColour(image, 80, painted.relativeBearing + 90), QColor(Qt::black));

    const int before = finder->Paints();
    app.Frame().Run(CommandId::CoordinatesUtm);
    EXPECT_EQ(doc.finder.record.coordinateCode, kCoordinatesUtm);
    EXPECT_GT(finder->Paints(), before);
    EXPECT_TRUE(app.Frame().Action(CommandId::CoordinatesUtm)->isChecked());
    EXPECT_FALSE(app.Frame().Action(CommandId::CoordinatesDegreesMinutes)->isChecked());

    app.Frame().Run(CommandId::Stop);
    EXPECT_NE(app.Host().FinderWindow(), nullptr);  // a stop leaves the finder open
}

}  // namespace
}  // namespace teltrace
