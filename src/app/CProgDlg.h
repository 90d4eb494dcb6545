// CProgDlg: the post-processing's progress bar (0 to 100) with its Cancel button. Each update
// lets the program handle its events, so the windows stay alive while a stored flight is
// solved.
#pragma once

#include <QPointer>
#include <QProgressDialog>

#include "core/gps/GpsCommands.h"

namespace teltrace {

class CProgDlg final : public ProgressDialog {
  public:
    explicit CProgDlg(QWidget* parent) : parent_(parent) {}
    ~CProgDlg() override { Close(); }

    void Show() override;
    bool Update(int percent) override;
    void Close() override;
    QProgressDialog* Dialog() const { return dialog_; }

  private:
    QWidget* parent_;
    QPointer<QProgressDialog> dialog_;
};

}  // namespace teltrace
