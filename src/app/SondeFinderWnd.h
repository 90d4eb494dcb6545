// SondeFinderWnd: the sonde finder window. A title bar and no controls; it paints the document's
// finder record through the core's painter on a fixed 420 x 240 drawing, which a window made
// smaller on a small screen clips rather than scales.
#pragma once

#include <QSize>
#include <QWidget>
#include <functional>

namespace teltrace {

struct FinderRecord;

class SondeFinderWnd : public QWidget {
  public:
    // The size follows from the screen's (the primary screen's when none is given).
    explicit SondeFinderWnd(const FinderRecord& record, QSize screen = {});

    // What to do when the window system asks the window to close: the window stays until the
    // document closes it, so that its position is kept like the menu command keeps it.
    void SetCloseRequest(std::function<void()> request) { closeRequest_ = std::move(request); }
    int Paints() const { return paints_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    const FinderRecord& record_;
    std::function<void()> closeRequest_;
    int paints_ = 0;
};

}  // namespace teltrace
