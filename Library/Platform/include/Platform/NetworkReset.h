#pragma once

#include <QString>
#include <QStringList>

#include <expected>

// The command that resets the machine's network stack. Windows has a fixed
// one ("cmd /c chcp 65001 & netsh winsock reset"); other systems have none of
// their own, so the command is configured: a program and its arguments,
// separated by blanks, double quotes grouping words; no shell runs it and
// nothing is expanded.
namespace Platform::NetworkReset {

struct Command {
    QString program;
    QStringList arguments;
};

// The command to run, given the configured command line; an error text when
// none is configured here.
std::expected<Command, QString> ResetCommand(const QString& configured);

} // namespace Platform::NetworkReset
