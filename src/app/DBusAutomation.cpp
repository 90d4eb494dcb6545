#include "app/DBusAutomation.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <cstdio>

#include "core/session/AutomationFields.h"
#include "core/session/Document.h"

namespace teltrace {

namespace {

const QString kService = QStringLiteral("org.orvane.Teltrace");
const QString kPath = QStringLiteral("/org/orvane/Teltrace");
const QString kInterface = QStringLiteral("org.orvane.Teltrace");
const QString kMethod = QStringLiteral("GetSondeData");
const QString kNoValue = QStringLiteral("org.orvane.Teltrace.Error.NoValue");

// The field number from any integer argument; -1 when there is none.
int FieldNumber(const QDBusMessage& message) {
    const QList<QVariant> arguments = message.arguments();
    if (arguments.size() != 1) return -1;
    bool ok = false;
    const qlonglong number = arguments[0].toLongLong(&ok);
    const auto type = arguments[0].metaType().id();
    const bool integer = type == QMetaType::Short || type == QMetaType::UShort ||
                         type == QMetaType::Int || type == QMetaType::UInt ||
                         type == QMetaType::LongLong || type == QMetaType::ULongLong ||
                         type == QMetaType::UChar;
    return ok && integer && number >= 0 && number < 0x8000 ? static_cast<int>(number) : -1;
}

}  // namespace

DBusAutomation::DBusAutomation(const CTeltraceDoc& doc) : doc_(doc) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        std::fprintf(stderr, "teltrace: no session D-Bus, so no automation interface\n");
        return;
    }
    if (!bus.registerVirtualObject(kPath, this, QDBusConnection::SingleNode)) return;
    if (!bus.registerService(kService)) {
        // Another instance has the name: it answers the clients.
        bus.unregisterObject(kPath);
        std::fprintf(stderr, "teltrace: %s is taken, so no automation interface\n",
                     qPrintable(kService));
        return;
    }
    registered_ = true;
}

DBusAutomation::~DBusAutomation() {
    if (!registered_) return;
    QDBusConnection bus = QDBusConnection::sessionBus();
    bus.unregisterService(kService);
    bus.unregisterObject(kPath);
}

QString DBusAutomation::introspect(const QString&) const {
    return QStringLiteral(
        "<interface name=\"org.orvane.Teltrace\">"
        "<method name=\"GetSondeData\">"
        "<arg name=\"field\" type=\"n\" direction=\"in\"/>"
        "<arg name=\"value\" type=\"v\" direction=\"out\"/>"
        "</method>"
        "</interface>");
}

bool DBusAutomation::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.type() != QDBusMessage::MethodCallMessage || message.member() != kMethod ||
        (!message.interface().isEmpty() && message.interface() != kInterface)) {
        return false;
    }
    const int field = FieldNumber(message);
    const SondeDataValue value =
        field < 0 ? SondeDataValue{}
                  : GetSondeData(doc_.store, doc_.running, doc_.DecoderModeNumber(), field);
    QVariant answer;
    if (const auto* text = std::get_if<std::string>(&value)) {
        answer = QString::fromUtf8(text->data(), static_cast<qsizetype>(text->size()));
    } else if (const auto* number = std::get_if<double>(&value)) {
        answer = *number;
    } else if (const auto* small = std::get_if<int16_t>(&value)) {
        answer = QVariant::fromValue(static_cast<short>(*small));
    }
    if (!answer.isValid()) {
        connection.send(message.createErrorReply(
            kNoValue, field < 0 ? QStringLiteral("GetSondeData takes one field number")
                                : QStringLiteral("field %1 has no value").arg(field)));
        return true;
    }
    connection.send(message.createReply(QVariant::fromValue(QDBusVariant(answer))));
    return true;
}

}  // namespace teltrace
