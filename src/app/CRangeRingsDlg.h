// CRangeRingsDlg: the "Range Rings" dialog - the smallest and largest ring and the step, in
// kilometres. OK stores all three.
#pragma once

#include <QDialog>

class QSpinBox;

namespace teltrace {

struct Settings;

class CRangeRingsDlg : public QDialog {
  public:
    CRangeRingsDlg(Settings& settings, QWidget* parent);

    QSpinBox* MinimumField() const { return minimum_; }
    QSpinBox* MaximumField() const { return maximum_; }
    QSpinBox* StepField() const { return step_; }

    void accept() override;

  private:
    Settings& settings_;
    QSpinBox* minimum_;
    QSpinBox* maximum_;
    QSpinBox* step_;
};

}  // namespace teltrace
