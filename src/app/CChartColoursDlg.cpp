#include "app/CChartColoursDlg.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>

#include "app/QtCanvas.h"
#include "core/display/ChartColours.h"

namespace teltrace {

CChartColoursDlg::CChartColoursDlg(Settings& settings, QWidget* parent)
    : QDialog(parent), settings_(settings) {
    setWindowTitle(QStringLiteral("Chart colours"));
    auto* form = new QFormLayout(this);
    for (const ChartColourField& f : ChartColourFields()) {
        auto* field = new QLineEdit(ToQString(ChartColourText(settings.*f.colour)), this);
        fields_.push_back(field);
        form->addRow(ToQString(f.label), field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CChartColoursDlg::accept() {
    size_t i = 0;
    for (const ChartColourField& f : ChartColourFields()) {
        if (const auto colour = ParseChartColour(fields_[i++]->text().toStdString()))
            settings_.*f.colour = *colour;
    }
    QDialog::accept();
}

}  // namespace teltrace
