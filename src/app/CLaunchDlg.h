// CLaunchDlg: "GPS tracking - Launch data" - the launch site (typed, or applied from the sites
// of "launchsites.txt"), the QNH, the date and hour of mid flight, the kind of orbit data and
// the 2D/3D solution. The rules (initial values, the site list, what OK leads to) are the
// core's; the dialog only shows and collects the values.
#pragma once

#include <QDialog>
#include <optional>
#include <vector>

#include "core/gps/GpsCommands.h"

class QButtonGroup;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QSpinBox;

namespace teltrace {

class CLaunchDlg : public QDialog {
  public:
    CLaunchDlg(const LaunchDialogValues& initial, std::vector<LaunchSite> sites, QWidget* parent);

    LaunchDialogValues Values() const;
    // "Apply": the selected site's latitude and longitude into their fields.
    void ApplySelectedSite();

    QListWidget* SiteList() const { return sites_; }
    QDoubleSpinBox* LatitudeField() const { return latitude_; }
    QDoubleSpinBox* LongitudeField() const { return longitude_; }
    QDoubleSpinBox* QnhField() const { return qnh_; }
    QLineEdit* DateField() const { return date_; }
    QSpinBox* HourField() const { return hour_; }
    QButtonGroup* OrbitKindGroup() const { return kind_; }
    QButtonGroup* SolutionGroup() const { return solution_; }

  private:
    std::vector<LaunchSite> siteData_;
    QListWidget* sites_;
    QDoubleSpinBox* latitude_;
    QDoubleSpinBox* longitude_;
    QDoubleSpinBox* qnh_;
    QLineEdit* date_;
    QSpinBox* hour_;
    QButtonGroup* kind_;
    QButtonGroup* solution_;
};

// The dialog as the core's commands ask for it.
class QtLaunchDataDialog final : public LaunchDataDialog {
  public:
    explicit QtLaunchDataDialog(QWidget* parent) : parent_(parent) {}
    std::optional<LaunchDialogValues> Ask(const LaunchDialogValues& initial,
                                          const std::vector<LaunchSite>& sites) override;

  private:
    QWidget* parent_;
};

}  // namespace teltrace
