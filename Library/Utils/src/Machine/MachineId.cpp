/*
 * Finds identifiers for this machine: a MAC address, and a GUID meant to stay the same between
 * runs. The GUID is derived from the system's machine id or, without one, made at random and kept
 * in Settings.
 */
#include "Utils/MachineId.h"

#include "Utils/Settings.h"

#include <QFile>
#include <QNetworkInterface>
#include <QUuid>

namespace Utils {

namespace {

bool IsPhysical(const QNetworkInterface& i)
{
    return i.type() == QNetworkInterface::Ethernet || i.type() == QNetworkInterface::Wifi;
}

// The first file that opens and holds more than white space wins. An empty result sends
// GetClientGuid to its stored GUID.
QByteArray SystemMachineId()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            const QByteArray id = file.readAll().trimmed();
            if (!id.isEmpty())
                return id;
        }
    }
    return {};
}

} // namespace

// Returns the first Ethernet or Wi-Fi address of an interface that is up, or else the first
// address of another kind. With neither, the result is empty.
QString GetMacAddr()
{
    QString fallback;
    for (const QNetworkInterface& i : QNetworkInterface::allInterfaces()) {
        const auto flags = i.flags();
        if (!(flags & QNetworkInterface::IsUp) || (flags & QNetworkInterface::IsLoopBack))
            continue;
        const QString mac = i.hardwareAddress().toUpper();
        if (mac.isEmpty() || mac == "00:00:00:00:00:00")
            continue;
        if (IsPhysical(i))
            return mac;
        if (fallback.isEmpty())
            fallback = mac;
    }
    return fallback;
}

QString GetClientGuid()
{
    // The system id is hashed so that it never leaves the machine as is.
    static const QUuid kNamespace(QStringLiteral("{6f1d2c8e-4b0a-4f5e-9a57-3c2e8d41b7a0}"));
    const QByteArray id = SystemMachineId();
    // A version 5 UUID is a hash of namespace and id, so one machine id gives the same GUID at
    // each call. Another namespace would change the GUID of each machine identified this way.
    if (!id.isEmpty())
        return QUuid::createUuidV5(kNamespace, id).toString(QUuid::WithoutBraces);

    Settings* settings = Settings::Instance();
    QString guid = settings->Get("Client", "Guid");
    if (guid.isEmpty()) {
        guid = QUuid::createUuid().toString(QUuid::WithoutBraces);
        // Stored so that later calls find this GUID instead of making a different one.
        settings->Set("Client", "Guid", guid);
    }
    return guid;
}

} // namespace Utils
