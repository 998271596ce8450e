#pragma once

#include <QString>
#include <QStringList>

#include <expected>

namespace Platform::Process {

// Starts a program that outlives this process; its pid, or why it failed.
std::expected<qint64, QString> StartDetached(const QString& program, const QStringList& arguments,
                                             const QString& workingDirectory = QString());

// Ends this process at once (SIGKILL): no destructors, no exit handlers.
[[noreturn]] void KillSelf();

} // namespace Platform::Process
