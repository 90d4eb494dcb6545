#include "app/CCaliDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "core/display/HomeLocationFields.h"

namespace teltrace {

CCaliDlg::CCaliDlg(int x, int y, QWidget* parent)
    : QDialog(parent),
      x_(new QLineEdit(QString::number(x), this)),
      y_(new QLineEdit(QString::number(y), this)),
      latitude_(new QLineEdit(this)),
      longitude_(new QLineEdit(this)) {
    setWindowTitle(QStringLiteral("Calibration point"));
    auto* form = new QFormLayout(this);
    form->addRow(QStringLiteral("X pixel"), x_);
    form->addRow(QStringLiteral("Y pixel"), y_);
    form->addRow(QStringLiteral("Latitude (eg N37 11.1)"), latitude_);
    form->addRow(QStringLiteral("Longitude (eg W8 36.0)"), longitude_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    latitude_->setFocus();
}

void CCaliDlg::accept() {
    bool xRead = false, yRead = false;
    const int x = x_->text().trimmed().toInt(&xRead);
    const int y = y_->text().trimmed().toInt(&yRead);
    const auto lat = ParseHomeLatitude(latitude_->text().toStdString());
    const auto lon = ParseHomeLongitude(longitude_->text().toStdString());
    // The first field that does not read takes the focus, ready to be typed over.
    QLineEdit* wrong = !xRead ? x_ : !yRead ? y_ : !lat ? latitude_ : !lon ? longitude_ : nullptr;
    if (wrong) {
        wrong->setFocus();
        wrong->selectAll();
        return;
    }
    point_ = {x, y, *lat, *lon};
    QDialog::accept();
}

}  // namespace teltrace
