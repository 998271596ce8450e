#pragma once

#include <QFile>
#include <QString>

#include <memory>

namespace Launcher {

// The launcher's own log: "<folder>/logs/updater.<ms since 1970>.log", made
// at the first line (the "logs" folder too). Every line also goes to the Qt
// debug output, so nothing is lost when the file cannot be opened.
class UpdaterLog {
public:
    explicit UpdaterLog(const QString& appDir);

    void Write(const QString& text);
    // Empty until the first line.
    QString FilePath() const;

private:
    QString appDir_;
    std::unique_ptr<QFile> file_;
};

// The process-wide log of the application folder.
UpdaterLog& ProcessLog();
void Log(const QString& text);

} // namespace Launcher
