// The desktop program end to end, off screen: decoding a recording from the menu commands,
// the information window it fills, and the positions kept in the settings.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>

#include "app/CDigitalParameterDlg.h"
#include "app/CFrameLengthDlg.h"
#include "app/CGpsDlg.h"
#include "app/CInfoWnd.h"
#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/QtCanvas.h"
#include "app/QtUiHost.h"
#include "app/TeltraceApp.h"
#include "core/session/Document.h"
#include "support/TempDir.h"

namespace teltrace {
namespace {

const std::string kRecording =
    std::string(TELTRACE_SOURCE_DIR) + "/tests/data/rs41/clean/clean.flac";

AppOptions Options(const test::TempDir& dir) {
    AppOptions o;
    o.settingsFile = dir / "Teltrace.ini";
    o.logDir = dir / "logs";
    o.sourceFile = kRecording;
    o.mode = DecoderMode::Rs41;
    o.realtime = false;  // as fast as the timers take it
    o.soundCard = false;
    return o;
}

// Lets the event loop run until the condition holds or the time is up.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < milliseconds)
        QTest::qWait(20);
    return condition();
}

TEST(MainWindow, DecodesARecordingIntoTheInformationWindow) {
    test::TempDir dir;
    {
        TeltraceApp app(Options(dir));
        app.Frame().show();
        ASSERT_TRUE(app.Frame().Action(StartCommandOf(DecoderMode::Rs41)));
        app.Frame().Run(StartCommandOf(DecoderMode::Rs41));
        ASSERT_TRUE(app.Doc().running);
        EXPECT_FALSE(app.Frame().Action(StartCommandOf(DecoderMode::Rs41))->isEnabled());
        EXPECT_TRUE(app.Frame().Action(CommandId::Stop)->isEnabled());
        EXPECT_EQ(app.Frame().windowTitle(),
                  "Teltrace from Orvane - processing live digital signals");

        ASSERT_TRUE(WaitFor([&] { return app.Doc().store.points.pointCount >= 4; }));
        CInfoWnd* info = app.Host().InfoWindow();
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->windowTitle(), "Processing Vaisala RS41 sonde");
        EXPECT_EQ(app.Doc().store.record.hardware, "S3210123");
        // All four lamps are green after clean frames.
        const QImage image = info->grab().toImage();
        const int rowHeight = QFontMetrics(info->font()).height();
        for (const int row : {0, 6, 13, 19}) {
            EXPECT_EQ(image.pixelColor(30, row * rowHeight + 10), QColor(0, 255, 0))
                << "lamp row " << row;
        }

        info->move(123, 77);
        app.Frame().Run(CommandId::Stop);
        EXPECT_FALSE(app.Doc().running);
        EXPECT_EQ(app.Host().InfoWindow(), nullptr);
        EXPECT_EQ(app.Doc().settings.infX, 123);
        EXPECT_EQ(app.Doc().settings.infY, 77);
        EXPECT_TRUE(app.Frame().Action(CommandId::Start)->isEnabled());
    }
    // The positions and the chosen source survive into the settings file.
    TeltraceApp again(Options(dir));
    EXPECT_EQ(again.Doc().settings.infX, 123);
    EXPECT_EQ(again.Doc().settings.useSourceFile, 1);
    EXPECT_EQ(again.Doc().settings.sourceFile, kRecording);
    int tracks = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "logs")) {
        tracks += entry.path().filename().string().rfind("groundtrack", 0) == 0;
    }
    EXPECT_EQ(tracks, 1);
}

TEST(MainWindow, DecodesBothRs92VariantsFromTheirStartCommands) {
    struct Case {
        CommandId start;
        const char* clip;
        const char* caption;
    };
    for (const Case& c : {Case{StartCommandOf(DecoderMode::Rs92Sgp), "rs92sgp/clean/clean.flac",
                               "Processing Vaisala SGP sonde"},
                          Case{StartCommandOf(DecoderMode::Rs92Agp), "rs92agp/clean/clean.flac",
                               "Processing Vaisala AGP sonde"}}) {
        test::TempDir dir;
        AppOptions o = Options(dir);
        o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/" + c.clip;
        TeltraceApp app(o);
        app.Frame().show();
        app.Frame().Run(c.start);
        ASSERT_TRUE(app.Doc().running) << c.clip;
        ASSERT_TRUE(WaitFor([&] { return app.Doc().store.points.pointCount >= 3; })) << c.clip;
        ASSERT_NE(app.Host().InfoWindow(), nullptr);
        EXPECT_EQ(app.Host().InfoWindow()->windowTitle(), c.caption);
        EXPECT_EQ(app.Doc().store.record.hardware, "M3310456");
        app.Frame().Run(CommandId::Stop);
    }
}

// The Meteomodem, Graw, LMS-6, iMet and SRS families from their start commands, each to the end of
// its recording.
TEST(MainWindow, DecodesTheOtherFamiliesRecordings) {
    struct Case {
        const char* recording;
        CommandId start;
        int32_t frameLength;
        const char* caption;
        const char* hardware;
        int points;
        int32_t blockFlags = 15;
    };
    const Case cases[] = {
        {"m10/clean/clean.flac", StartCommandOf(DecoderMode::M10), 0x64,
         "Processing M2K2,M10,M20 sonde", "M10-912-3-12345", 6},
        {"m20/clean/clean.flac", StartCommandOf(DecoderMode::M10), 0x45,
         "Processing M2K2,M10,M20 sonde", "M20 1006-3-01234", 6},
        // The DFM-06 names itself in its third second; the DFM-09's serial takes longer.
        {"dfm06/clean/clean.flac", StartCommandOf(DecoderMode::Dfm06), 0x64,
         "Processing Graw DFM06 sonde", "DFM06-401234", 5},
        {"dfm09/clean/clean.flac", StartCommandOf(DecoderMode::Dfm09), 0x64,
         "Processing Graw DFM09 sonde", "DFM09", 5},
        {"lms6/clean/clean.flac", StartCommandOf(DecoderMode::Lms6), 0x64, "Processing LMS-6 sonde",
         "LMS6-4321", 5, 63},
        // Point 0 takes what came before the first GPS message; points 1 .. 5 one second each.
        {"imet/clean/clean.flac", StartCommandOf(DecoderMode::Imet), 0x64, "Processing IMET sonde",
         "Imet", 5, 255},
        {"c34/clean/clean.flac", StartCommandOf(DecoderMode::SrsC34), 0x64,
         "Processing SRS-C34 sonde", "SRS-C34", 6},
        {"c50/clean/clean.flac", StartCommandOf(DecoderMode::SrsC50), 0x64,
         "Processing SRS-C50 sonde", "SRS-C50", 6},
        {"m10pilot/clean/clean.flac", StartCommandOf(DecoderMode::M10Pilot), 0x64,
         "Processing M10 pilot sonde", "M10 pilot", 5},
    };
    for (const Case& c : cases) {
        test::TempDir dir;
        AppOptions o = Options(dir);
        o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/" + c.recording;
        TeltraceApp app(o);
        app.Doc().settings.m2k2Trigger = c.frameLength;
        app.Frame().show();
        ASSERT_TRUE(app.Frame().Action(c.start)) << c.recording;
        app.Frame().Run(c.start);
        ASSERT_TRUE(app.Doc().running) << c.recording;
        ASSERT_NE(app.Host().InfoWindow(), nullptr);
        EXPECT_EQ(app.Host().InfoWindow()->windowTitle(), c.caption);
        // The recording's end stops decoding; the record keeps the last frame.
        ASSERT_TRUE(WaitFor([&] { return !app.Doc().running; })) << c.recording;
        EXPECT_EQ(app.Doc().store.points.pointCount, c.points) << c.recording;
        EXPECT_EQ(app.Doc().store.record.hardware, c.hardware);
        EXPECT_EQ(app.Doc().store.record.blockFlags, c.blockFlags);
    }
}

// The analogue tone sondes from their start commands: no information window, one log line a
// record, and no median file for seven records or fewer.
TEST(MainWindow, DecodesTheAnalogueFamiliesRecordings) {
    struct Case {
        const char* recording;
        CommandId start;
        int records;
    };
    for (const Case& c :
         {Case{"rs80/clean/clean.flac", StartCommandOf(DecoderMode::Rs80), 6},
          Case{"rs92kl/clean/clean.flac", StartCommandOf(DecoderMode::Rs92Kl), 7}}) {
        test::TempDir dir;
        AppOptions o = Options(dir);
        o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/" + c.recording;
        TeltraceApp app(o);
        app.Frame().show();
        ASSERT_TRUE(app.Frame().Action(c.start)) << c.recording;
        app.Frame().Run(CommandId::ViewMedianFreqGraph);
        app.Frame().Run(c.start);
        ASSERT_TRUE(app.Doc().running) << c.recording;
        EXPECT_EQ(app.Host().InfoWindow(), nullptr);
        ASSERT_TRUE(WaitFor([&] { return !app.Doc().running; })) << c.recording;
        EXPECT_EQ(app.Doc().analogue.medianCount, c.records) << c.recording;
        // Named after today's ascent, whichever that is.
        int logLines = 0;
        bool medianFile = false;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "logs")) {
            const std::string name = entry.path().filename().string();
            medianFile = medianFile || name.rfind("mediansonde", 0) == 0;
            if (name.rfind("sonde", 0) != 0) continue;
            std::ifstream in(entry.path());
            for (std::string line; std::getline(in, line);)
                ++logLines;
        }
        EXPECT_EQ(logLines, c.records) << c.recording;
        EXPECT_FALSE(medianFile) << c.recording;
    }
}

TEST(MainWindow, FrameLengthDialogReadsHex) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    app.Frame().show();
    ASSERT_TRUE(app.Frame().Action(CommandId::M2k2TriggerByte));
    QString shown;
    auto answer = [&](const char* text, bool ok) {
        QTimer::singleShot(0, [&shown, text, ok] {
            auto* dialog = dynamic_cast<CFrameLengthDlg*>(QApplication::activeModalWidget());
            if (!dialog) return;
            shown = dialog->Field()->text();
            dialog->Field()->setText(QString::fromLatin1(text));
            if (ok) {
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        app.Frame().Run(CommandId::M2k2TriggerByte);
    };
    answer("45", true);
    EXPECT_EQ(shown, "64");
    EXPECT_EQ(app.Doc().settings.m2k2Trigger, 0x45);
    answer("99", false);  // Cancel changes nothing
    EXPECT_EQ(shown, "45");
    EXPECT_EQ(app.Doc().settings.m2k2Trigger, 0x45);
    answer("none", true);
    EXPECT_EQ(app.Doc().settings.m2k2Trigger, 0);
}

// The two GPS setup commands open the same dialog on their own pair of settings.
TEST(MainWindow, GpsSetupDialogsKeepPortAndRate) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    app.Frame().show();
    struct Case {
        CommandId command;
        int32_t Settings::*port;
        int32_t Settings::*rate;
        int shownPort;
    };
    for (const Case& c :
         {Case{CommandId::GpsInputSetup, &Settings::gpsPort, &Settings::gpsRate, 1},
          Case{CommandId::GpsOutputSetup, &Settings::gpsOutPort, &Settings::gpsOutRate, 2}}) {
        ASSERT_TRUE(app.Frame().Action(c.command));
        QString title;
        int shownPort = 0, shownRate = 0;
        QTimer::singleShot(0, [&] {
            auto* dialog = dynamic_cast<CGpsDlg*>(QApplication::activeModalWidget());
            if (!dialog) return;
            title = dialog->windowTitle();
            shownPort = dialog->PortField()->value();
            shownRate = dialog->RateField()->value();
            dialog->PortField()->setValue(305);
            dialog->RateField()->setValue(9600);
            dialog->accept();
        });
        app.Frame().Run(c.command);
        EXPECT_EQ(title, "GPS serial port setting");
        EXPECT_EQ(shownPort, c.shownPort);
        EXPECT_EQ(shownRate, 4800);
        EXPECT_EQ(app.Doc().settings.*c.port, 305);
        EXPECT_EQ(app.Doc().settings.*c.rate, 9600);
    }
}

TEST(MainWindow, RecordingEndStopsDecoding) {
    test::TempDir dir;
    AppOptions o = Options(dir);
    o.sourceFile = std::string(TELTRACE_SOURCE_DIR) + "/tests/data/rs41/no_fix/no_fix.wav";
    TeltraceApp app(o);
    app.Frame().show();
    app.Frame().Run(CommandId::Start);
    ASSERT_TRUE(app.Doc().running);
    ASSERT_TRUE(WaitFor([&] { return !app.Doc().running; }));
    EXPECT_EQ(app.Doc().store.points.pointCount, 5);
    EXPECT_TRUE(app.Frame().Action(CommandId::Start)->isEnabled());
}

TEST(MainWindow, SourceThatIsAFolderSaysSo) {
    test::TempDir dir;
    AppOptions o = Options(dir);
    o.sourceFile = dir.path().string();
    TeltraceApp app(o);
    app.Frame().show();
    QString shown;
    QTimer::singleShot(0, [&shown] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            shown = box->text();
            box->accept();
        }
    });
    app.Frame().Run(CommandId::Start);
    EXPECT_FALSE(app.Doc().running);
    EXPECT_EQ(shown.toStdString(), "On opening the wave device..device ID out of range\n" +
                                       dir.path().string() + ": is a directory, not a recording");
}

TEST(MainWindow, WindowPlacementRules) {
    test::TempDir dir;
    {
        TeltraceApp app(Options(dir));
        app.Doc().settings.windowplacement.showCommand = 0;  // never applied
        app.Frame().show();
        QTest::qWait(50);
        EXPECT_FALSE(app.Frame().isMaximized());
    }
    {
        TeltraceApp app(Options(dir));
        WindowPlacementRecord& p = app.Doc().settings.windowplacement;
        p.showCommand = 2;  // minimised comes back maximised
        p.left = 10;
        p.top = 20;
        p.right = 810;
        p.bottom = 620;
        app.Frame().show();
        ASSERT_TRUE(WaitFor([&] { return app.Frame().isMaximized(); }, 2000));
    }
    TeltraceApp app(Options(dir));
    EXPECT_EQ(app.Doc().settings.windowplacement.showCommand, 3);
}

// The share of the view's pixels that are not the background.
double DrawnShare(const QImage& image) {
    int drawn = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            drawn += image.pixelColor(x, y) != QColor(240, 240, 255);
    }
    return static_cast<double>(drawn) / (image.width() * image.height());
}

TEST(MainWindow, ViewModesShowTheFamilysDisplaysAndFollowTheHousekeepingTick) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    app.Frame().show();
    app.Frame().Run(StartCommandOf(DecoderMode::Rs41));
    ASSERT_TRUE(WaitFor([&] { return app.Doc().store.points.pointCount >= 4; }));
    EXPECT_EQ(app.Frame().Action(CommandId::ViewParmGraph)->text(), "Raw data graph (scalable)");
    struct Case {
        CommandId view;
        bool drawn;
    };
    for (const Case& c :
         {Case{CommandId::ViewRawSignal, true}, Case{CommandId::ViewParmGraph, true},
          Case{CommandId::ViewFreqTable, false}, Case{CommandId::ViewWind, true},
          Case{CommandId::ViewFilteredSignal, true}}) {
        app.Frame().Run(c.view);
        EXPECT_TRUE(app.Frame().Action(c.view)->isChecked());
        const double share = DrawnShare(app.Frame().View()->grab().toImage());
        EXPECT_EQ(share > 0.001, c.drawn) << static_cast<int>(c.view) << " " << share;
    }
    // Nothing but the 4 s tick repaints the view now.
    const int paints = app.Frame().View()->Paints();
    EXPECT_TRUE(WaitFor([&] { return app.Frame().View()->Paints() > paints; }, 4500));
    app.Frame().Run(CommandId::Stop);
}

TEST(MainWindow, QtCanvasSetsPixelsAsThePainterDoes) {
    const auto paint = [](bool clipped) {
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        // A clip, even one around everything, keeps the canvas on the painter's own path.
        if (clipped) painter.setClipRect(image.rect());
        QtCanvas qtCanvas(painter);
        Canvas& canvas = qtCanvas;
        canvas.FillRect(4, 4, 20, 10, Rgb(0, 0, 255));
        for (int y = -2; y < 52; y += 3) {
            for (int x = -3; x < 70; x += 5)
                canvas.SetPixel(x, y,
                                Rgb(static_cast<uint8_t>(x * 4), 200, static_cast<uint8_t>(y)));
        }
        canvas.SetPen(Rgb(255, 0, 0), 2);
        canvas.Line(0, 47, 63, 0);
        canvas.SetPixel(31, 24, Rgb(0, 255, 0));  // over the line
        canvas.SetPixel(63, 47, Rgb(1, 2, 3));
        painter.end();
        return image;
    };
    const QImage direct = paint(false);
    EXPECT_EQ(direct, paint(true));
    EXPECT_EQ(direct.pixelColor(31, 24), QColor(0, 255, 0));
    EXPECT_EQ(direct.pixelColor(63, 47), QColor(1, 2, 3));
}

TEST(MainWindow, DigitalParameterDialogStoresWhatItsButtonsStep) {
    test::TempDir dir;
    TeltraceApp app(Options(dir));
    Settings& s = app.Doc().settings;
    {
        CDigitalParameterDlg dialog(app.Doc(), 2, &app.Frame());
        EXPECT_EQ(dialog.ScaleEdit()->text(), "300000");
        dialog.Button(LimitButton::ScalePlus)->click();
        EXPECT_EQ(s.drange[2], 299000);  // stored at once
        EXPECT_EQ(dialog.ScaleEdit()->text(), "299000");
        dialog.OffsetEdit()->setText(QStringLiteral("12000"));
        dialog.Button(LimitButton::OffsetMinus)->click();  // reads both edits first
        EXPECT_EQ(s.dmin[2], 13000);
        dialog.OffsetEdit()->setText(QStringLiteral("5"));
        dialog.reject();
    }
    EXPECT_EQ(s.drange[2], 299000);  // "Cancel" keeps what the buttons stored
    EXPECT_EQ(s.dmin[2], 13000);
    CDigitalParameterDlg dialog(app.Doc(), 7, &app.Frame());
    dialog.ScaleEdit()->setText(QStringLiteral("4321"));
    dialog.accept();
    EXPECT_EQ(s.drange[7], 4321);
    EXPECT_EQ(s.dmin[7], 850000);
}

}  // namespace
}  // namespace teltrace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
