// teltrace-screenshot: starts the desktop program like `teltrace` does, lets it decode for a
// while, and saves a picture of the whole screen - for the README - or, with --views, one
// picture of the main window per view mode.
//   teltrace-screenshot OUT.png SECONDS [options...]
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QStringList>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/TeltraceApp.h"
#include "core/decoders/DecoderRegistry.h"
#include "core/session/CommandTable.h"
#include "core/session/Document.h"

namespace {

using teltrace::CommandId;
using teltrace::DecoderMode;

// The Decode menu's start command of the mode; RS41 also has the loudspeaker variant.
CommandId StartCommand(DecoderMode mode, bool speaker) {
    if (mode == DecoderMode::Rs41 && speaker) return SpeakerStartCommandOf(DecoderMode::Rs41);
    for (const teltrace::Command& command : teltrace::Commands()) {
        if (command.place == teltrace::MenuPlace::Decode &&
            command.decoderMode == static_cast<int>(mode))
            return command.id;
    }
    return CommandId::Start;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: teltrace-screenshot OUT.png SECONDS [--source-file F] [--log-dir D] "
                     "[--settings S] [--mode M] [--speaker] [--fast] [--auto] [--size WxH]\n"
                     "       [--view V]        the view mode shown while decoding\n"
                     "       [--views 0,1,5]   one picture of the main window per view mode, "
                     "named OUT with %%1 replaced by the mode\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::atoi(argv[2]);
    teltrace::AppOptions options;
    options.mode = DecoderMode::Rs41;
    options.soundCard = false;
    bool speaker = false;
    bool autoLimits = false;
    QList<int> views;
    int shown = -1;
    QSize size(760, 520);
    for (int i = 3; i < argc; ++i) {
        const std::string key = argv[i];
        const char* value = i + 1 < argc ? argv[i + 1] : "";
        if (key == "--speaker") {
            speaker = true;
            continue;
        }
        if (key == "--fast") {
            options.realtime = false;
            continue;
        }
        if (key == "--auto") {
            autoLimits = true;
            continue;
        }
        ++i;
        if (key == "--source-file") options.sourceFile = value;
        if (key == "--log-dir") options.logDir = value;
        if (key == "--settings") options.settingsFile = value;
        if (key == "--mode") {
            if (const auto mode = teltrace::ParseDecoderMode(value)) options.mode = *mode;
        }
        if (key == "--view") shown = std::atoi(value);
        if (key == "--views") {
            for (const QString& v : QString::fromLocal8Bit(value).split(QLatin1Char(',')))
                views << v.toInt();
        }
        if (key == "--size") {
            const QStringList wh = QString::fromLocal8Bit(value).split(QLatin1Char('x'));
            if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
        }
    }
    // The display buttons stand in view-mode order: button N shows view mode N.
    const std::span<const CommandId> kViewCommands = teltrace::DisplayToolbarCommands();
    teltrace::TeltraceApp app(options);
    app.Frame().move(20, 20);
    app.Frame().resize(size);
    app.Frame().show();
    const CommandId start = StartCommand(*options.mode, speaker);
    QTimer::singleShot(0, &app.Frame(), [&app, start, shown, kViewCommands] {
        if (shown >= 0 && shown < static_cast<int>(kViewCommands.size()))
            app.Frame().Run(kViewCommands[static_cast<size_t>(shown)]);
        app.Frame().Run(start);
    });
    QTimer::singleShot(seconds * 1000, &app.Frame(), [&] {
        bool saved = true;
        if (autoLimits) {
            app.Frame().Run(CommandId::PlotAuto);
            app.Frame().View()->repaint();
        }
        if (views.isEmpty()) {
            QScreen* screen = QGuiApplication::primaryScreen();
            saved = screen && screen->grabWindow(0).copy(0, 0, 1080, 560).save(out);
            std::fprintf(stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(out));
        }
        for (const int view : views) {
            if (view < 0 || view >= static_cast<int>(kViewCommands.size())) continue;
            app.Frame().Run(kViewCommands[static_cast<size_t>(view)]);
            app.Frame().View()->repaint();
            const QString file = out.contains(QLatin1String("%1")) ? out.arg(view) : out;
            const bool ok = app.Frame().grab().save(file);
            std::fprintf(stderr, ok ? "saved %s\n" : "could not save %s\n", qPrintable(file));
            saved = saved && ok;
        }
        application.exit(saved ? 0 : 1);
    });
    return application.exec();
}
