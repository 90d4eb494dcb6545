// The "URL" dialog: one address template (almanac or ephemeris archive). OK stores the text.
#pragma once

#include <QDialog>
#include <string>

class QLineEdit;

namespace teltrace {

class CUrlDlg : public QDialog {
  public:
    CUrlDlg(const QString& label, std::string& setting, QWidget* parent);
    QLineEdit* Field() const { return field_; }
    void accept() override;

  private:
    std::string& setting_;
    QLineEdit* field_;
};

}  // namespace teltrace
