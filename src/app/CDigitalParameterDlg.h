// CDigitalParameterDlg: "Digital parameter setting" - the plot range ("Scale") and offset of
// one digital channel, each with "+" and "-" buttons that step it by 1000 and store it in the
// document at once; "OK" stores both edits, "Cancel" keeps what the buttons stored.
#pragma once

#include <QDialog>

#include "core/display/PlotLimits.h"

class QLineEdit;
class QPushButton;

namespace teltrace {

class CTeltraceDoc;

class CDigitalParameterDlg : public QDialog {
  public:
    CDigitalParameterDlg(CTeltraceDoc& doc, int slot, QWidget* parent);

    QLineEdit* ScaleEdit() const { return scale_; }
    QLineEdit* OffsetEdit() const { return offset_; }
    QPushButton* Button(LimitButton button) const;

    void accept() override;

  private:
    // Both edits as numbers; an edit that holds no number keeps the stored value.
    ChannelLimits Edited() const;
    void Show(ChannelLimits limits);
    void Step(LimitButton button);

    CTeltraceDoc& doc_;
    int slot_;
    QLineEdit* scale_;
    QLineEdit* offset_;
    QPushButton* buttons_[4];
};

}  // namespace teltrace
