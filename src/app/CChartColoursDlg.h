// CChartColoursDlg: the "Chart colours" dialog - one field per map colour, shown as six
// hexadecimal digits. OK stores every colour that reads; a field that does not read leaves its
// colour as it was.
#pragma once

#include <QDialog>
#include <vector>

class QLineEdit;

namespace teltrace {

struct Settings;

class CChartColoursDlg : public QDialog {
  public:
    CChartColoursDlg(Settings& settings, QWidget* parent);

    // In the order of ChartColourFields().
    const std::vector<QLineEdit*>& Fields() const { return fields_; }

    void accept() override;

  private:
    Settings& settings_;
    std::vector<QLineEdit*> fields_;
};

}  // namespace teltrace
