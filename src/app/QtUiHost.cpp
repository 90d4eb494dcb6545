#include "app/QtUiHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

#include "app/CInfoWnd.h"
#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/QtCanvas.h"
#include "app/SondeFinderWnd.h"

namespace teltrace {

QtUiHost::QtUiHost() = default;
QtUiHost::~QtUiHost() = default;

void QtUiHost::Attach(CMainFrame* frame, const CurrentSondeRecord* record) {
    frame_ = frame;
    record_ = record;
}

void QtUiHost::Detach() {
    frame_ = nullptr;
}

MessageAnswer QtUiHost::messageBox(std::string_view text, MessageButtons buttons) {
    QMessageBox::StandardButtons choice = QMessageBox::Ok;
    switch (buttons) {
        case MessageButtons::Ok:
            choice = QMessageBox::Ok;
            break;
        case MessageButtons::OkCancel:
            choice = QMessageBox::Ok | QMessageBox::Cancel;
            break;
        case MessageButtons::YesNo:
            choice = QMessageBox::Yes | QMessageBox::No;
            break;
        case MessageButtons::YesNoCancel:
            choice = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            break;
    }
    QMessageBox box(QMessageBox::NoIcon, QStringLiteral("Teltrace"), ToQString(text), choice,
                    frame_);
    switch (box.exec()) {
        case QMessageBox::Cancel:
            return MessageAnswer::Cancel;
        case QMessageBox::Yes:
            return MessageAnswer::Yes;
        case QMessageBox::No:
            return MessageAnswer::No;
        default:
            return MessageAnswer::Ok;
    }
}

void QtUiHost::setStatusText(std::string_view text) {
    if (frame_) frame_->statusBar()->showMessage(ToQString(text));
}

void QtUiHost::setMainTitle(std::string_view title) {
    if (frame_) frame_->setWindowTitle(ToQString(title));
}

void QtUiHost::redrawAllViews() {
    if (frame_) frame_->View()->update();
}

void QtUiHost::startPipelineTimers() {
    if (frame_) frame_->View()->StartTimers();
}

void QtUiHost::stopPipelineTimers() {
    if (frame_) frame_->View()->StopTimers();
}

void QtUiHost::showInfoWindow(ScreenPoint position, std::string_view caption) {
    if (!record_) return;
    info_ = std::make_unique<CInfoWnd>(*record_);
    info_->move(position.x, position.y);
    info_->setWindowTitle(ToQString(caption));
    info_->show();
}

void QtUiHost::refreshInfoWindow() {
    if (info_) info_->repaint();
}

std::optional<ScreenPoint> QtUiHost::closeInfoWindow() {
    if (!info_) return std::nullopt;
    const QPoint at = info_->pos();
    info_.reset();
    return ScreenPoint{at.x(), at.y()};
}

void QtUiHost::showFinderWindow(ScreenPoint position, std::string_view caption,
                                const FinderRecord& record) {
    finder_ = std::make_unique<SondeFinderWnd>(record);
    finder_->move(position.x, position.y);
    finder_->setWindowTitle(ToQString(caption));
    // A close from the window system goes through the menu command, after the event.
    finder_->SetCloseRequest([this] {
        if (!frame_) return;
        QMetaObject::invokeMethod(
            frame_, [frame = frame_] { frame->Run(CommandId::FinderWindow); },
            Qt::QueuedConnection);
    });
    finder_->show();
    finder_->repaint();
}

void QtUiHost::refreshFinderWindow() {
    if (finder_) finder_->repaint();
}

std::optional<ScreenPoint> QtUiHost::closeFinderWindow() {
    if (!finder_) return std::nullopt;
    const QPoint at = finder_->pos();
    finder_.reset();
    return ScreenPoint{at.x(), at.y()};
}

void QtUiHost::showCursorWindow(ScreenPoint position, std::string_view caption,
                                const CurrentSondeRecord& record) {
    cursor_ = std::make_unique<CInfoWnd>(record);
    cursor_->move(position.x, position.y);
    cursor_->setWindowTitle(ToQString(caption));
    cursor_->show();
    cursor_->repaint();
}

void QtUiHost::refreshCursorWindow() {
    if (cursor_) cursor_->repaint();
}

std::optional<ScreenPoint> QtUiHost::closeCursorWindow() {
    if (!cursor_) return std::nullopt;
    const QPoint at = cursor_->pos();
    cursor_.reset();
    return ScreenPoint{at.x(), at.y()};
}

std::optional<std::string> QtUiHost::chooseFolder(std::string_view title,
                                                  std::string_view startFolder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(frame_, ToQString(title), ToQString(startFolder));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

namespace {

// "Chart Files (*.bmp;*.jpg)|*.bmp; *.jpg||" becomes "Chart Files (*.bmp *.jpg)": each kind's
// name with the patterns of its second part, in Qt's form.
QString QtFilter(std::string_view filter) {
    const QStringList parts = ToQString(filter).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QStringList kinds;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QStringList patterns = parts[i + 1].split(QLatin1Char(';'), Qt::SkipEmptyParts);
        for (QString& p : patterns)
            p = p.trimmed();
        const qsizetype open = parts[i].indexOf(QLatin1Char('('));
        const QString name = open < 0 ? parts[i] : parts[i].left(open).trimmed();
        kinds << QStringLiteral("%1 (%2)").arg(name, patterns.join(QLatin1Char(' ')));
    }
    return kinds.join(QStringLiteral(";;"));
}

std::optional<std::string> RunFileDialog(QFileDialog& dialog) {
    // Qt's own dialog, the same on every desktop, so that it can also be driven off screen.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setOption(QFileDialog::DontUseCustomDirectoryIcons);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().constFirst().toStdString();
}

}  // namespace

std::optional<std::string> QtUiHost::chooseOpenFile(std::string_view title,
                                                    std::string_view startFolder,
                                                    std::string_view filter) {
    QFileDialog dialog(frame_, ToQString(title), ToQString(startFolder), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    return RunFileDialog(dialog);
}

std::optional<std::string> QtUiHost::chooseSaveFile(std::string_view title,
                                                    std::string_view proposedPath,
                                                    std::string_view filter,
                                                    std::string_view defaultExtension) {
    QFileDialog dialog(frame_, ToQString(title), QString(), QtFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(ToQString(defaultExtension));
    dialog.selectFile(ToQString(proposedPath));
    return RunFileDialog(dialog);
}

void QtUiHost::keepAlive() {
    QCoreApplication::processEvents();
}

}  // namespace teltrace
