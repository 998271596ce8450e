#pragma once
// One brand's sandbox: its fake service seeded with demo data, and the
// settings that point the brand's client at it.
#include <QString>
#include <QStringList>

#include <expected>
#include <memory>

#include "Core/SettingsFile.h"
#include "Core/Timeline.h"
#include "HttpServer.h"
#include "MotoFixture.h"

namespace Sandbox {

// What every brand's services share.
struct Context {
    QString root;                       // the private folder of this run
    TestKit::MotoState moto;            // the object store, its key issued to demo users
    TestKit::HttpServer* web = nullptr; // web endpoints on loopback, routes added by the demo
    Timeline* timeline = nullptr;
    SettingsFile settings; // written for the client once the demo started
    QStringList accounts;  // "name / password" lines printed at start
};

class Demo {
public:
    virtual ~Demo() = default;
    // "Vendrel", "Ostrick", "Palumo" or "Zentiq": the tray host's brand word.
    virtual QString Brand() const = 0;
    // Starts the fake service on loopback, seeds it and fills the settings.
    virtual std::expected<void, QString> Start(Context& context) = 0;
};

} // namespace Sandbox
