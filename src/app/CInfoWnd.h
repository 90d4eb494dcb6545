// CInfoWnd: the small pop-up window with the current sonde's values. It has a title bar and
// no controls; it paints the document's current-sonde record through the core's painter.
#pragma once

#include <QWidget>

namespace teltrace {

struct CurrentSondeRecord;

class CInfoWnd : public QWidget {
  public:
    explicit CInfoWnd(const CurrentSondeRecord& record);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    const CurrentSondeRecord& record_;
};

}  // namespace teltrace
