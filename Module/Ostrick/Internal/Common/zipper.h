#pragma once
// Packs, tests, repairs and unpacks archives with the 7-Zip console program
// that ships in "<application folder>/7z/osk_7z". Every operation blocks the
// calling thread until 7-Zip has ended; kill() may come from any thread.
// One instance serves one archive and one operation.
#include <functional>
#include <mutex>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

class Zipper : public QObject {
public:
    // format: "zip" or "7z" for compress(); extract() ignores it.
    Zipper(const QString& archivePath, const QString& path, const QString& format);

    // Deletes an old archive, packs `path`, then tests (at most five times)
    // and re-adds the entries a test reports damaged.
    bool compress();
    // Unpacks into `path`, overwriting existing files without asking.
    bool extract();
    bool test();
    // Re-adds the entries the last test reported damaged.
    void repairZip();
    // Ends the running 7-Zip and lets no further run start.
    void kill();
    std::string errorString() const;

    // Whole percentages 0 to 99, at most one per OstrickTiming::zipProgressGap.
    std::function<void(int)> onProgress;

private:
    bool run();
    // Starts 7-Zip with the arguments set and waits for its end; false (with
    // errorText) when it could not start, was killed, or the wait failed.
    bool startAndWait();
    void readOutput();
    // The text of a failed run: the last non-empty line of standard error,
    // else of standard output, else the exit code.
    QString failureText() const;

    // Read by kill() on other threads: fixed at construction.
    const QString programPath;
    QProcess process;
    QString archivePath;
    QString path;
    QString format;
    QByteArray output;
    QByteArray errorOutput;
    qint64 lastProgressTime = 0;
    QString errorText;

    std::mutex killMutex;
    bool killed = false;
    qint64 runningPid = 0;
};
