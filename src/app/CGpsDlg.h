// CGpsDlg: the "GPS serial port setting" dialog - the port number and the data rate of the
// local GPS input or of the NMEA output. OK stores both.
#pragma once

#include <QDialog>

class QSpinBox;

namespace teltrace {

class CGpsDlg : public QDialog {
  public:
    CGpsDlg(int32_t& port, int32_t& rate, QWidget* parent);

    QSpinBox* PortField() const { return port_; }
    QSpinBox* RateField() const { return rate_; }

    void accept() override;

  private:
    int32_t& portSetting_;
    int32_t& rateSetting_;
    QSpinBox* port_;
    QSpinBox* rate_;
};

}  // namespace teltrace
