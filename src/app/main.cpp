// teltrace: the desktop program.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>

#include "app/CMainFrame.h"
#include "app/QuitOnSignals.h"
#include "app/TeltraceApp.h"
#include "core/decoders/DecoderRegistry.h"
#include "core/session/Document.h"
#include "teltrace/Version.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Teltrace"));
    QApplication::setOrganizationName(QStringLiteral("Orvane"));
    QApplication::setApplicationVersion(QStringLiteral(TELTRACE_VERSION_TEXT));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Radiosonde decoder and tracker"));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption source(
        QStringLiteral("source-file"),
        QStringLiteral("Decode this recording as if it were live audio."), QStringLiteral("file"));
    const QCommandLineOption mode(QStringLiteral("mode"),
                                  QStringLiteral("Decoder mode, by number or name (e.g. rs41)."),
                                  QStringLiteral("mode"));
    const QCommandLineOption start(QStringLiteral("start"),
                                   QStringLiteral("Start decoding at once."));
    const QCommandLineOption settings(QStringLiteral("settings"),
                                      QStringLiteral("Settings file to use."),
                                      QStringLiteral("file"));
    const QCommandLineOption logDir(QStringLiteral("log-dir"),
                                    QStringLiteral("Folder for the session files."),
                                    QStringLiteral("folder"));
    parser.addOptions({source, mode, start, settings, logDir});
    parser.process(application);

    teltrace::AppOptions options;
    if (parser.isSet(source)) options.sourceFile = parser.value(source).toStdString();
    if (parser.isSet(logDir)) options.logDir = parser.value(logDir).toStdString();
    if (parser.isSet(settings)) options.settingsFile = parser.value(settings).toStdString();
    if (parser.isSet(mode)) {
        options.mode = teltrace::ParseDecoderMode(parser.value(mode).toStdString());
        if (!options.mode) {
            std::fprintf(stderr, "teltrace: unknown decoder mode '%s'\n",
                         qPrintable(parser.value(mode)));
            return 2;
        }
    }
    options.start = parser.isSet(start);

    // Made before the program and gone after it: a signal while it starts ends it in order,
    // and one while it closes does not cut the closing short.
    const teltrace::QuitOnSignals quitOnSignals;
    teltrace::TeltraceApp app(options);
    app.Frame().show();
    if (options.start) {
        QTimer::singleShot(0, &app.Frame(),
                           [&app] { app.Frame().Run(teltrace::CommandId::Start); });
    }
    return application.exec();
}
