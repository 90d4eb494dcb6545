// teltrace-screenshot: starts the desktop program like `teltrace` does, lets it decode for a
// while, and saves a picture of the whole screen - for the README.
//   teltrace-screenshot OUT.png SECONDS [teltrace options...]
#include <QApplication>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "app/CMainFrame.h"
#include "app/TeltraceApp.h"
#include "core/acquisition/Document.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: teltrace-screenshot OUT.png SECONDS [--source-file F] [--log-dir D] "
                     "[--settings S]\n");
        return 2;
    }
    QApplication application(argc, argv);
    const QString out = QString::fromLocal8Bit(argv[1]);
    const int seconds = std::atoi(argv[2]);
    teltrace::AppOptions options;
    options.mode = teltrace::DecoderMode::Rs41;
    options.soundCard = false;
    for (int i = 3; i + 1 < argc; i += 2) {
        const std::string key = argv[i];
        if (key == "--source-file") options.sourceFile = argv[i + 1];
        if (key == "--log-dir") options.logDir = argv[i + 1];
        if (key == "--settings") options.settingsFile = argv[i + 1];
    }
    teltrace::TeltraceApp app(options);
    app.Frame().move(20, 20);
    app.Frame().resize(760, 520);
    app.Frame().show();
    QTimer::singleShot(0, &app.Frame(),
                       [&app] { app.Frame().Run(teltrace::CommandId::StartRs41); });
    QTimer::singleShot(seconds * 1000, &app.Frame(), [&] {
        QScreen* screen = QGuiApplication::primaryScreen();
        const bool saved = screen && screen->grabWindow(0).copy(0, 0, 1080, 560).save(out);
        std::fprintf(stderr, saved ? "saved %s\n" : "could not save %s\n", qPrintable(out));
        application.exit(saved ? 0 : 1);
    });
    return application.exec();
}
