#include "app/CMainFrame.h"

#include <QAction>
#include <QCloseEvent>
#include <QDateTime>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenuBar>
#include <QMessageBox>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <filesystem>

#include "app/CChartColoursDlg.h"
#include "app/CDigitalParameterDlg.h"
#include "app/CFrameLengthDlg.h"
#include "app/CGpsDlg.h"
#include "app/CHomeDlg.h"
#include "app/CLaunchDlg.h"
#include "app/CProgDlg.h"
#include "app/CRangeRingsDlg.h"
#include "app/CTeltraceView.h"
#include "app/CUrlDlg.h"
#include "app/QtCanvas.h"
#include "app/QtUiHost.h"
#include "core/control/ScriptEngine.h"
#include "core/display/MapTiles.h"
#include "core/display/StaticMap.h"
#include "core/display/WebMapLinks.h"
#include "core/gps/GpsCommands.h"
#include "core/gps/OrbitDataLinks.h"
#include "core/interfaces/Clock.h"
#include "core/session/Document.h"
#include "platform/CurlHttpClient.h"
#include "platform/DesktopLauncher.h"
#include "teltrace/Version.h"

namespace teltrace {

namespace {

constexpr int kShowMinimized = 2;
constexpr int kShowMaximized = 3;
constexpr int kShowNormal = 1;
// The desktop's recording mixer, opened on its input-devices tab.
const QString kMixerProgram = QStringLiteral("pavucontrol");
const QStringList kMixerArguments = {QStringLiteral("--tab=4")};

}  // namespace

CMainFrame::CMainFrame(CTeltraceDoc& doc, QtUiHost& host, SerialPortFactory* serialPorts)
    : doc_(doc),
      host_(host),
      view_(new CTeltraceView(doc, this)),
      http_(std::make_unique<CurlHttpClient>()),
      launcher_(std::make_unique<DesktopLauncher>()) {
    ScriptServices scriptServices{doc_, host_, doc_.DocumentClock()};
    scriptServices.serialPorts = serialPorts;
    scriptServices.http = http_.get();
    scriptServices.launcher = launcher_.get();
    script_ = std::make_unique<ScriptEngine>(scriptServices);
    // Escape stops a script wherever the focus is.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    escape->setContext(Qt::ApplicationShortcut);
    connect(escape, &QShortcut::activated, this, [this] { script_->RequestStop(); });
    setWindowTitle(QStringLiteral("Teltrace from Orvane"));
    setCentralWidget(view_);
    statusBar()->showMessage(QStringLiteral("Ready"));
    mixerAvailable_ = !QStandardPaths::findExecutable(kMixerProgram).isEmpty();
    BuildMenusAndToolbar();
    host_.Attach(this, &doc_.store.record);
    view_->SetAfterTick([this] { RefreshCommandStates(); });
    view_->SetBeforeFirstPaint([this] {
        ApplyWindowPlacement();
        // Run once the paint is over, so that the script's waits do not paint inside it.
        const std::string autostart = doc_.files.InLogDirectory(std::string(kAutostartScriptName));
        if (std::filesystem::exists(autostart))
            QTimer::singleShot(0, this, [this, autostart] { RunScriptFile(autostart); });
    });
    resize(900, 600);
    RefreshCommandStates();
}

CMainFrame::~CMainFrame() {
    SaveWindowPlacement();
    host_.Detach();
}

void CMainFrame::closeEvent(QCloseEvent* event) {
    if (postProcessing_) {
        event->ignore();
        return;
    }
    // Closing stops a running script; the window closes once the script has returned.
    if (scriptActive_) {
        script_->RequestStop();
        closeAfterScript_ = true;
        event->ignore();
        return;
    }
    // The information window is a window of its own; it goes with the main window.
    doc_.StopCapture();
    QMainWindow::closeEvent(event);
}

void CMainFrame::BuildMenusAndToolbar() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    auto* exports = new QMenu(QStringLiteral("Export"), this);
    QMenu* decode = menuBar()->addMenu(QStringLiteral("&Decode"));
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    auto* plotLimits = new QMenu(QStringLiteral("Plot limits"), this);
    QMenu* map = menuBar()->addMenu(QStringLiteral("&Map"));
    auto* calibration = new QMenu(QStringLiteral("Calibration"), this);
    auto* rangeRings = new QMenu(QStringLiteral("Range rings"), this);
    QMenu* googleEarth = menuBar()->addMenu(QStringLiteral("&Google Earth"));
    QMenu* gps = menuBar()->addMenu(QStringLiteral("&GPS"));
    QMenu* gpsElements = menuBar()->addMenu(QStringLiteral("GPS &Elements"));
    QMenu* options = menuBar()->addMenu(QStringLiteral("&Options"));
    QMenu* directories = options->addMenu(QStringLiteral("Directories"));
    QMenu* outputData = options->addMenu(QStringLiteral("Output data"));
    QMenu* coordinates = options->addMenu(QStringLiteral("Coordinate display"));
    QMenu* tools = menuBar()->addMenu(QStringLiteral("&Tools"));
    QMenu* help = menuBar()->addMenu(QStringLiteral("&Help"));
    const std::map<MenuPlace, QMenu*> menus = {
        {MenuPlace::File, file},
        {MenuPlace::Decode, decode},
        {MenuPlace::Options, options},
        {MenuPlace::OptionsDirectories, directories},
        {MenuPlace::OptionsOutputData, outputData},
        {MenuPlace::Help, help},
        {MenuPlace::View, view},
        {MenuPlace::OptionsCoordinateDisplay, coordinates},
        {MenuPlace::ViewPlotLimits, plotLimits},
        {MenuPlace::Map, map},
        {MenuPlace::MapCalibration, calibration},
        {MenuPlace::MapRangeRings, rangeRings},
        {MenuPlace::Tools, tools},
        {MenuPlace::GoogleEarth, googleEarth},
        {MenuPlace::Gps, gps},
        {MenuPlace::GpsElements, gpsElements},
        {MenuPlace::FileExport, exports},
    };
    for (QMenu* menu :
         {file, decode, options, directories, outputData, help, view, coordinates, plotLimits}) {
        connect(menu, &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });
    }
    for (QMenu* menu :
         {map, calibration, rangeRings, tools, googleEarth, gps, gpsElements, exports})
        connect(menu, &QMenu::aboutToShow, this, [this] { RefreshCommandStates(); });

    for (const Command& c : Commands()) {
        if (!CommandPresent(c)) continue;
        QAction* action = MakeAction(c, c.text);
        actions_[c.id] = action;
        if (const auto menu = menus.find(c.place); menu != menus.end()) {
            if (c.separatorBefore) menu->second->addSeparator();
            menu->second->addAction(action);
        }
    }

    file->addSeparator();
    file->addMenu(exports);

    // The map's two submenus below its own commands.
    map->addSeparator();
    map->addMenu(calibration);
    map->addMenu(rangeRings);

    QToolBar* toolbar = addToolBar(QStringLiteral("Decoding"));
    toolbar->setObjectName(QStringLiteral("decoding"));
    toolbar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bool separatorDue = false;
    for (const CommandId id : ToolbarCommands()) {
        if (id == CommandId::Separator) {
            separatorDue = !toolbar->actions().isEmpty();
            continue;
        }
        QAction* action = Action(id);
        if (!action) continue;
        const Command& c = CommandOf(id);
        if (c.place != MenuPlace::ToolbarOnly && !c.tooltip.empty()) {
            action = MakeAction(c, c.tooltip);
            toolbarActions_[id] = action;
        }
        if (separatorDue) toolbar->addSeparator();
        separatorDue = false;
        toolbar->addAction(action);
    }
    view->addSeparator();
    view->addMenu(plotLimits);

    // The display buttons get a row of their own: one row cannot hold both groups.
    addToolBarBreak();
    QToolBar* displays = addToolBar(QStringLiteral("Display"));
    displays->setObjectName(QStringLiteral("display"));
    displays->setToolButtonStyle(Qt::ToolButtonTextOnly);
    for (const CommandId id : DisplayToolbarCommands()) {
        const Command& c = CommandOf(id);
        QAction* action = Action(id);
        if (c.place != MenuPlace::ToolbarOnly) {
            action = MakeAction(c, c.tooltip);
            toolbarActions_[id] = action;
        }
        displays->addAction(action);
    }
}

QAction* CMainFrame::MakeAction(const Command& c, std::string_view text) {
    auto* action = new QAction(ToQString(text), this);
    action->setStatusTip(ToQString(c.status));
    if (!c.tooltip.empty()) action->setToolTip(ToQString(c.tooltip));
    action->setCheckable(c.checked != nullptr);
    connect(action, &QAction::triggered, this, [this, id = c.id] { Run(id); });
    return action;
}

QAction* CMainFrame::Action(CommandId id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

void CMainFrame::RefreshCommandStates() {
    for (const auto& [id, action] : actions_) {
        const Command& c = CommandOf(id);
        bool enabled = CommandEnabled(c, doc_);
        if (id == CommandId::AudioMixer) enabled = enabled && mixerAvailable_;
        action->setEnabled(enabled);
        if (action->isCheckable()) action->setChecked(CommandChecked(c, doc_));
        action->setText(ToQString(CommandText(c, doc_)));
        if (const auto button = toolbarActions_.find(id); button != toolbarActions_.end()) {
            button->second->setEnabled(enabled);
            if (button->second->isCheckable()) button->second->setChecked(action->isChecked());
        }
    }
}

void CMainFrame::Run(CommandId id) {
    const Command& c = CommandOf(id);
    if (CommandEnabled(c, doc_)) {
        if (id == CommandId::ViewTphiGraph) {
            doc_.SetDiagramControlOption(QGuiApplication::keyboardModifiers() &
                                         Qt::ControlModifier);
        }
        if (c.run) {
            c.run(doc_);
        } else {
            RunFrontEndCommand(id);
        }
    }
    RefreshCommandStates();
}

void CMainFrame::RunScriptFile(const std::string& path) {
    if (scriptActive_) return;
    scriptActive_ = true;
    script_->RunScript(path);
    scriptActive_ = false;
    RefreshCommandStates();
    if (closeAfterScript_) {
        closeAfterScript_ = false;
        close();
    }
}

void CMainFrame::PrintView(QPrinter& printer) {
    QPainter painter(&printer);
    view_->RenderForPrint(painter, painter.viewport());
}

void CMainFrame::RunFrontEndCommand(CommandId id) {
    switch (id) {
        case CommandId::Script:
            // Script files are text files ("*.txt").
            if (const std::optional<std::string> path =
                    host_.chooseOpenFile("Run a script file", doc_.settings.logDirectory,
                                         "Script files (*.txt)|*.txt||"))
                RunScriptFile(*path);
            break;
        case CommandId::FileExit:
            close();
            break;
        case CommandId::FilePrint: {
            QPrinter printer;
            QPrintDialog dialog(&printer, this);
            if (dialog.exec() == QDialog::Accepted) PrintView(printer);
            break;
        }
        case CommandId::FilePrintPreview: {
            QPrintPreviewDialog preview(this);
            connect(&preview, &QPrintPreviewDialog::paintRequested, this,
                    [this](QPrinter* printer) { PrintView(*printer); });
            preview.exec();
            break;
        }
        case CommandId::SourceFromFile: {
            const QString path = QFileDialog::getOpenFileName(
                this, QStringLiteral("Choose a recording to decode as live audio"),
                QString::fromStdString(doc_.settings.sourceFile),
                QStringLiteral(
                    "Audio files (*.wav *.flac *.ogg *.aif *.aiff *.au);;All files (*)"));
            if (!path.isEmpty()) doc_.UseSourceFile(path.toStdString());
            break;
        }
        case CommandId::M2k2TriggerByte: {
            CFrameLengthDlg dialog(doc_.settings.m2k2Trigger, this);
            if (dialog.exec() == QDialog::Accepted)
                doc_.settings.m2k2Trigger = dialog.FrameLength();
            break;
        }
        case CommandId::AudioMixer:
            if (mixerAvailable_) QProcess::startDetached(kMixerProgram, kMixerArguments);
            break;
        case CommandId::HomeLocation: {
            CHomeDlg dialog(doc_, this);
            dialog.exec();
            break;
        }
        case CommandId::ChartColours: {
            CChartColoursDlg dialog(doc_.settings, this);
            if (dialog.exec() == QDialog::Accepted) view_->update();
            break;
        }
        case CommandId::RangeRingOptions: {
            CRangeRingsDlg dialog(doc_.settings, this);
            if (dialog.exec() == QDialog::Accepted) view_->update();
            break;
        }
        case CommandId::GpsInputSetup: {
            CGpsDlg dialog(doc_.settings.gpsPort, doc_.settings.gpsRate, this);
            dialog.exec();
            break;
        }
        case CommandId::GpsOutputSetup: {
            CGpsDlg dialog(doc_.settings.gpsOutPort, doc_.settings.gpsOutRate, this);
            dialog.exec();
            break;
        }
        case CommandId::GpsArm: {
            QtLaunchDataDialog dialog(this);
            ArmGpsTracking(
                {doc_.gps, doc_.store, doc_.settings, doc_.files, host_, doc_.DocumentClock()},
                doc_.settings.decode, dialog);
            break;
        }
        case CommandId::GpsPostProcess: {
            QtLaunchDataDialog dialog(this);
            CProgDlg progress(this);
            postProcessing_ = true;
            PostProcessGps(
                {doc_.gps, doc_.store, doc_.settings, doc_.files, host_, doc_.DocumentClock()},
                dialog, &progress);
            postProcessing_ = false;
            doc_.UpdateAllViews();
            break;
        }
        case CommandId::AlmanacFromInternet:
            OpenOrbitArchive(AlmanacDownloadHint(doc_.settings.logDirectory),
                             doc_.settings.almanacUrl);
            break;
        case CommandId::EphemerisFromInternet:
            OpenOrbitArchive(
                EphemerisDownloadHint(doc_.settings.logDirectory, doc_.DocumentClock().now()),
                doc_.settings.ephemerisUrl);
            break;
        case CommandId::AlmanacUrl: {
            CUrlDlg dialog(QStringLiteral("URL for Almanac download"), doc_.settings.almanacUrl,
                           this);
            dialog.exec();
            break;
        }
        case CommandId::EphemerisUrl: {
            CUrlDlg dialog(QStringLiteral("URL for Ephemeris download"), doc_.settings.ephemerisUrl,
                           this);
            dialog.exec();
            break;
        }
        case CommandId::UploadServer: {
            CUrlDlg dialog(QStringLiteral("Upload server (empty: send nothing)"),
                           doc_.settings.uploadServer, this);
            dialog.exec();
            break;
        }
        case CommandId::OpenStreetMap:
            if (const auto position = WebMapPosition(doc_.store))
                OpenInBrowser(OpenStreetMapAddress(*position));
            break;
        case CommandId::OpenWebMap:
            if (const auto position = WebMapPosition(doc_.store)) {
                const auto address = WebMapAddress(doc_.settings.webMapUrl, *position);
                if (address) {
                    OpenInBrowser(*address);
                } else {
                    host_.messageBox("The web map address must be a web (http, https) address",
                                     MessageButtons::Ok);
                }
            }
            break;
        case CommandId::WebMapUrl: {
            CUrlDlg dialog(QStringLiteral("URL of the web map ({lat}, {lon}, {z} are filled in)"),
                           doc_.settings.webMapUrl, this);
            dialog.exec();
            break;
        }
        case CommandId::TileUrl: {
            CUrlDlg dialog(QString::fromUtf8(kTileUrlHint), doc_.settings.tileUrl, this);
            if (dialog.exec() == QDialog::Accepted) view_->update();
            break;
        }
        case CommandId::StaticMapImage: {
            const auto path =
                host_.chooseSaveFile("Save As", doc_.settings.chartDirectory + "/staticmap.bmp",
                                     "Chart Files (*.bmp)|*.bmp||", "bmp");
            if (!path) break;
            const std::string error = SaveStaticMap(*path, view_->width(), view_->height(),
                                                    doc_.map, doc_.settings, doc_.store);
            if (!error.empty())
                host_.messageBox("The static map was not saved: " + error, MessageButtons::Ok);
            break;
        }
        case CommandId::HelpAbout:
            QMessageBox::about(this, QStringLiteral("About Teltrace"),
                               QStringLiteral("Teltrace %1\nRadiosonde decoder and tracker.")
                                   .arg(QStringLiteral(TELTRACE_VERSION_TEXT)));
            break;
        case CommandId::PlotChannel1:
        case CommandId::PlotChannel2:
        case CommandId::PlotChannel3:
        case CommandId::PlotChannel4:
        case CommandId::PlotChannel5:
        case CommandId::PlotChannel6:
        case CommandId::PlotChannel7:
        case CommandId::PlotChannel8: {
            CDigitalParameterDlg dialog(doc_, PlotChannelSlot(id), this);
            dialog.exec();
            doc_.UpdateAllViews();
            break;
        }
        default:
            break;
    }
}

void CMainFrame::OpenOrbitArchive(const std::string& hint, const std::string& urlTemplate) {
    host_.messageBox(hint, MessageButtons::Ok);
    const std::optional<std::string> address =
        OrbitArchiveAddress(urlTemplate, doc_.DocumentClock().now());
    if (!address) {
        host_.messageBox("The download address must be a web (http, https) or FTP address",
                         MessageButtons::Ok);
        return;
    }
    OpenInBrowser(*address);
}

void CMainFrame::OpenInBrowser(const std::string& address) {
    QDesktopServices::openUrl(QUrl(QString::fromStdString(address), QUrl::StrictMode));
}

void CMainFrame::ApplyWindowPlacement() {
    WindowPlacementRecord p = doc_.settings.windowplacement;
    if (p.showCommand == kShowMinimized) p.showCommand = kShowMaximized;
    if (p.minX == -1) p.minX = 0;
    if (p.minY == -1) p.minY = 0;
    if (p.showCommand == 0) return;
    const QRect normal(p.left, p.top, p.right - p.left, p.bottom - p.top);
    if (normal.width() > 0 && normal.height() > 0) setGeometry(normal);
    if (p.showCommand == kShowMaximized) {
        showMaximized();
    } else {
        showNormal();
    }
}

void CMainFrame::SaveWindowPlacement() {
    WindowPlacementRecord p;
    p.showCommand = isMaximized() ? kShowMaximized : isMinimized() ? kShowMinimized : kShowNormal;
    const QRect normal = normalGeometry().isValid() ? normalGeometry() : geometry();
    p.left = normal.x();
    p.top = normal.y();
    p.right = normal.x() + normal.width();
    p.bottom = normal.y() + normal.height();
    doc_.settings.windowplacement = p;
}

}  // namespace teltrace
