#include "app/CProgDlg.h"

#include <QCoreApplication>

namespace teltrace {

void CProgDlg::Show() {
    dialog_ = new QProgressDialog(QStringLiteral("GPS post-process"), QStringLiteral("Cancel"), 0,
                                  100, parent_);
    dialog_->setWindowModality(Qt::WindowModal);
    dialog_->setMinimumDuration(0);
    dialog_->setValue(0);
}

bool CProgDlg::Update(int percent) {
    if (!dialog_) return false;
    dialog_->setValue(percent);
    QCoreApplication::processEvents();
    return dialog_ && !dialog_->wasCanceled();
}

void CProgDlg::Close() {
    if (dialog_) {
        dialog_->close();
        delete dialog_;
    }
}

}  // namespace teltrace
