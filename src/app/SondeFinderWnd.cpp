#include "app/SondeFinderWnd.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/QtCanvas.h"
#include "core/display/SondeFinderPainter.h"

namespace teltrace {

SondeFinderWnd::SondeFinderWnd(const FinderRecord& record, QSize screen)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), record_(record) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    if (!screen.isValid()) {
        const QScreen* primary = QGuiApplication::primaryScreen();
        screen = primary ? primary->size() : QSize(1024, 768);
    }
    const WindowSize size = FinderWindowSize(screen.width(), screen.height());
    // The size includes the caption, which the window system draws here.
    setFixedSize(size.width, size.height - kInfoCaptionHeight);
}

void SondeFinderWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The window can be a little wider than the drawing; that strip is black too.
    painter.fillRect(rect(), Qt::black);
    QtCanvas canvas(painter);
    PaintSondeFinder(canvas, record_);
    ++paints_;
}

void SondeFinderWnd::closeEvent(QCloseEvent* event) {
    event->ignore();
    if (closeRequest_) closeRequest_();
}

}  // namespace teltrace
