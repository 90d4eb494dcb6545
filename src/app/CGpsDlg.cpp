#include "app/CGpsDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>
#include <limits>

namespace teltrace {

namespace {

// Any whole number is kept; the port opening says whether it names a port and a rate.
QSpinBox* NumberField(int value, QWidget* parent) {
    auto* field = new QSpinBox(parent);
    field->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    field->setValue(value);
    return field;
}

}  // namespace

CGpsDlg::CGpsDlg(int32_t& port, int32_t& rate, QWidget* parent)
    : QDialog(parent),
      portSetting_(port),
      rateSetting_(rate),
      port_(NumberField(port, this)),
      rate_(NumberField(rate, this)) {
    setWindowTitle(QStringLiteral("GPS serial port setting"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("Com port"), port_);
    form->addRow(QStringLiteral("Data rate"), rate_);
    port_->setToolTip(
        QStringLiteral("1-99: /dev/ttyUSB0-98, 101-199: /dev/ttyACM0-98, "
                       "201-299: /dev/ttyS0-98, 301-399: /dev/pts/0-98"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CGpsDlg::accept() {
    portSetting_ = port_->value();
    rateSetting_ = rate_->value();
    QDialog::accept();
}

}  // namespace teltrace
