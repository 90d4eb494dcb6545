// CCaliDlg: the "Calibration point" dialog of a click on the map in the add-point mode - the
// image pixel clicked and the position the user knows for it, as a hemisphere letter, degrees
// and minutes. OK takes the point only when every field reads; until then the dialog stays.
#pragma once

#include <QDialog>

#include "core/display/ChartCalibration.h"

class QLineEdit;

namespace teltrace {

class CCaliDlg : public QDialog {
  public:
    CCaliDlg(int x, int y, QWidget* parent);

    QLineEdit* XField() const { return x_; }
    QLineEdit* YField() const { return y_; }
    QLineEdit* LatitudeField() const { return latitude_; }
    QLineEdit* LongitudeField() const { return longitude_; }
    // The point read at OK.
    const CalibrationPoint& Point() const { return point_; }

    void accept() override;

  private:
    QLineEdit* x_;
    QLineEdit* y_;
    QLineEdit* latitude_;
    QLineEdit* longitude_;
    CalibrationPoint point_;
};

}  // namespace teltrace
