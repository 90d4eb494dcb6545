// The automation interface on the session D-Bus: the service "org.orvane.Teltrace" offers the
// object "/org/orvane/Teltrace" with the interface "org.orvane.Teltrace" and its one method
// `GetSondeData` (field number as int16 "n", any integer type accepted; the value as a
// variant: "s", "d" or "n"). A field without a value answers the error
// "org.orvane.Teltrace.Error.NoValue", D-Bus having no empty variant. Registered when made,
// released when destroyed; without a session bus there is none, and one line on standard
// error says so. Calls arrive through the Qt event loop on the GUI thread and only read.
#pragma once

#include <QDBusVirtualObject>

namespace teltrace {

class CTeltraceDoc;

class DBusAutomation final : public QDBusVirtualObject {
  public:
    explicit DBusAutomation(const CTeltraceDoc& doc);
    ~DBusAutomation() override;
    DBusAutomation(const DBusAutomation&) = delete;
    DBusAutomation& operator=(const DBusAutomation&) = delete;

    bool Registered() const { return registered_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

  private:
    const CTeltraceDoc& doc_;
    bool registered_ = false;
};

}  // namespace teltrace
