#include "app/CInfoWnd.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "app/QtCanvas.h"
#include "core/display/InfoWindowPainter.h"

namespace teltrace {

CInfoWnd::CInfoWnd(const CurrentSondeRecord& record)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint), record_(record) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    const QScreen* screen = QGuiApplication::primaryScreen();
    const QSize screenSize = screen ? screen->size() : QSize(1024, 768);
    const WindowSize size = InfoWindowSize(screenSize.width(), screenSize.height());
    // The size includes the caption, which the window system draws here.
    setFixedSize(size.width, size.height - kInfoCaptionHeight);
}

void CInfoWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QtCanvas canvas(painter);
    PaintInfoWindow(canvas, record_);
}

}  // namespace teltrace
