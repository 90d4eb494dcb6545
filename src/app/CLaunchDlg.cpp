#include "app/CLaunchDlg.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>

#include "app/QtCanvas.h"

namespace teltrace {

namespace {

QDoubleSpinBox* NumberField(double value, double limit, int decimals, QWidget* parent) {
    auto* field = new QDoubleSpinBox(parent);
    field->setRange(-limit, limit);
    field->setDecimals(decimals);
    field->setValue(value);
    return field;
}

QGroupBox* RadioGroup(const QString& title, std::initializer_list<const char*> labels, int checked,
                      QButtonGroup*& group, QWidget* parent) {
    auto* box = new QGroupBox(title, parent);
    auto* row = new QHBoxLayout(box);
    group = new QButtonGroup(box);
    int id = 0;
    for (const char* label : labels) {
        auto* button = new QRadioButton(QString::fromLatin1(label), box);
        group->addButton(button, id);
        button->setChecked(id == checked);
        row->addWidget(button);
        ++id;
    }
    return box;
}

}  // namespace

CLaunchDlg::CLaunchDlg(const LaunchDialogValues& v, std::vector<LaunchSite> sites, QWidget* parent)
    : QDialog(parent),
      siteData_(std::move(sites)),
      sites_(new QListWidget(this)),
      latitude_(NumberField(v.latitude, 90, 6, this)),
      longitude_(NumberField(v.longitude, 180, 6, this)),
      qnh_(NumberField(v.qnh, 1100, 1, this)),
      date_(new QLineEdit(QString::fromStdString(v.dateText), this)),
      hour_(new QSpinBox(this)),
      kind_(nullptr),
      solution_(nullptr) {
    setWindowTitle(QStringLiteral("GPS tracking - Launch data"));
    qnh_->setMinimum(0);
    hour_->setRange(0, 23);
    hour_->setValue(v.hour);
    for (const LaunchSite& site : siteData_)
        sites_->addItem(ToQString(site.name));
    auto* apply = new QPushButton(QStringLiteral("Apply"), this);
    connect(apply, &QPushButton::clicked, this, [this] { ApplySelectedSite(); });
    auto* siteRow = new QHBoxLayout;
    siteRow->addWidget(sites_);
    siteRow->addWidget(apply, 0, Qt::AlignTop);

    auto* form = new QFormLayout(this);
    form->addRow(siteRow);
    form->addRow(QStringLiteral("Launch site latitude (decimal N+ve)"), latitude_);
    form->addRow(QStringLiteral("Launch site longitude (decimal W-ve)"), longitude_);
    form->addRow(QStringLiteral("Launch site area QNH (hPa)"), qnh_);
    form->addRow(QStringLiteral("UTC date of mid flight (YYYYMMDD)"), date_);
    form->addRow(QStringLiteral("UTC time of mid flight (eg.12)"), hour_);
    form->addRow(RadioGroup(QStringLiteral("Orbital data"), {"Almanac", "Ephemeris", "Rinex"},
                            static_cast<int>(v.kind), kind_, this));
    form->addRow(
        RadioGroup(QStringLiteral("GPS solution"), {"2D", "3D"}, v.solutionMode, solution_, this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void CLaunchDlg::ApplySelectedSite() {
    const int row = sites_->currentRow();
    if (row < 0 || row >= static_cast<int>(siteData_.size())) return;
    latitude_->setValue(siteData_[static_cast<size_t>(row)].latitude);
    longitude_->setValue(siteData_[static_cast<size_t>(row)].longitude);
}

LaunchDialogValues CLaunchDlg::Values() const {
    LaunchDialogValues v;
    v.latitude = latitude_->value();
    v.longitude = longitude_->value();
    v.qnh = qnh_->value();
    v.dateText = date_->text().toStdString();
    v.hour = hour_->value();
    v.kind = static_cast<OrbitDataKind>(std::max(kind_->checkedId(), 0));
    v.solutionMode = std::max(solution_->checkedId(), 0);
    return v;
}

std::optional<LaunchDialogValues> QtLaunchDataDialog::Ask(const LaunchDialogValues& initial,
                                                          const std::vector<LaunchSite>& sites) {
    CLaunchDlg dialog(initial, sites, parent_);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.Values();
}

}  // namespace teltrace
