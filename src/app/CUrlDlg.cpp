#include "app/CUrlDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

namespace teltrace {

CUrlDlg::CUrlDlg(const QString& label, std::string& setting, QWidget* parent)
    : QDialog(parent),
      setting_(setting),
      field_(new QLineEdit(QString::fromStdString(setting), this)) {
    setWindowTitle(QStringLiteral("URL"));
    field_->setMinimumWidth(420);
    auto* form = new QFormLayout(this);
    form->addRow(label, field_);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CUrlDlg::accept() {
    setting_ = field_->text().toStdString();
    QDialog::accept();
}

}  // namespace teltrace
