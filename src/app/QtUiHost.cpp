#include "app/QtUiHost.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QStatusBar>

#include "app/CInfoWnd.h"
#include "app/CMainFrame.h"
#include "app/CTeltraceView.h"
#include "app/HomingWnd.h"
#include "app/QtCanvas.h"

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
    finder_ = std::make_unique<HomingWnd>(record);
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

std::optional<std::string> QtUiHost::chooseFolder(std::string_view title,
                                                  std::string_view startFolder) {
    const QString chosen =
        QFileDialog::getExistingDirectory(frame_, ToQString(title), ToQString(startFolder));
    if (chosen.isEmpty()) return std::nullopt;
    return chosen.toStdString();
}

void QtUiHost::keepAlive() {
    QCoreApplication::processEvents();
}

}  // namespace teltrace
