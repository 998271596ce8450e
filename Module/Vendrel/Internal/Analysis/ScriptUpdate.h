#pragma once
// Brings the DCC script folders of the application folder ("scripts/<app>")
// up to date from the update service: asks per app, downloads the offered
// packages into "ScriptsUpdate" of the user's cache folder, checks their MD5
// and unpacks them.
// Blocking; keeps no state between calls; touches no widget.
#include <QString>

#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>

#include <Utils/Sync/Speed.h>

namespace ScriptUpdate {

// Settings key, in the module's group, of the update service's base address
// ("https://host[:port]"; a bare host means https).
inline constexpr char kUpdateHost[] = "ScriptUpdateHost";

// (app name, download URL, MD5 text)
using UpdateList = std::list<std::tuple<QString, QString, QString>>;
using Progress = std::function<void(const QString& stage, const std::shared_ptr<Sync::Speed>& speed)>;

// "3dsmax", "c4d", ..., "cv": the apps asked, in order.
const QStringList& AppNames();
// The update service's base address without a trailing "/", or the reason
// the setting is refused (not https, unless loopback).
std::expected<QString, QString> UpdateBase();
// The app's folder among the sub-folders of "scripts", matched without
// regard to case ("scripts/<app>" when there is none yet).
QString AppScriptDir(const QString& app);
// The app's script version: seconds since the epoch of its version file's
// date, at least 1.
qint64 ScriptVersion(const QString& app);

// (download URL, MD5) when the service offers a package for the app.
std::optional<std::pair<QString, QString>> GetUpdateInfo(const QString& app);
// Every app with an update, in app order. `stopped` is asked between the
// queries; once it holds, the rest are skipped.
UpdateList GetUpdateList(const std::function<bool()>& stopped = {});
// Downloads, checks and unpacks the list; the report lines or the reason.
std::expected<QString, QString> Update(const UpdateList& list, const Progress& progress);
// "-" for 0, else the size in K, M, G or T with two decimals.
QString FormatSize(qint64 bytes);

} // namespace ScriptUpdate
