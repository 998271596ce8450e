#pragma once
// Packs, tests, repairs and unpacks archives with the 7-Zip console program
// that ships in "<application folder>/7z/osk_7z". Every operation blocks the
// calling thread until 7-Zip has ended; kill() may come from any thread.
// One instance serves one archive and one operation.
#include <atomic>
#include <functional>
#include <optional>
#include <string>

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <Platform/Process.h>

#include "Common/teardown.h"

class Zipper : public QObject {
public:
    // format: "zip" or "7z" for compress(); extract() ignores it.
    Zipper(const QString& archivePath, const QString& path, const QString& format);

    // Deletes an old archive, packs `path`, then tests (at most five times)
    // and re-adds the entries a test reports damaged.
    bool compress();
    // Unpacks into `path`, overwriting existing files without asking (unless
    // sharedFolder), all or nothing: the archive is listed first and refused over the limits of
    // Utils/Limits.h; 7-Zip writes into a staging folder inside `path`
    // (stopped when what it wrote passes the limits), whose entries are
    // checked and then moved into place. A refusal or failure leaves `path`
    // as it was.
    bool extract();
    bool test();
    // Re-adds the entries the last test reported damaged.
    void repairZip();
    // Ends the running 7-Zip and lets no further run start; from any thread.
    // The module's teardown calls it for every live Zipper.
    void kill();
    std::string errorString() const;

    // Whether the path lies in a staging folder of extract() (also one left
    // by an interrupted run); such folders are hidden and not results.
    static bool isStagingPath(const QString& path);

    // Whole percentages 0 to 99, at most one per OstrickTiming::zipProgressGap.
    std::function<void(int)> onProgress;
    // The destination is not a folder made for this archive's results (the
    // save folder itself): extract() then replaces nothing there. An entry
    // whose place is taken is unpacked as "name(2).ext" (the next free
    // number), a hidden one (a name part beginning with ".") stays out; both
    // are logged.
    bool sharedFolder = false;

    // The customer's switch that turns the archive check off, asked at every
    // run: true lets a run pass on "Everything is Ok" or a zero exit alone.
    // The settings store installs it when it is built; without it both are
    // needed. Any thread.
    static void setVerifyCancelled(std::function<bool()> check);

private:
    // What the listing of the archive has said so far.
    struct Listing {
        bool inEntries = false; // past the archive's own header
        qint64 entries = 0;
        qint64 bytes = 0;
        QByteArray partialLine;
    };

    // `watch`, when given, runs every OstrickTiming::unzipWatch while 7-Zip
    // works; a text from it stops 7-Zip and fails the run with that text.
    bool run(const std::function<QString()>& watch = {});
    // Starts 7-Zip with the arguments set and waits for its end; false (with
    // errorText) when it could not start, was killed or stopped, or the wait
    // failed.
    bool startAndWait(const std::function<QString()>& watch = {});
    // Lists the archive and holds it against the limits, which it keeps for
    // the unpacking.
    bool listWithinLimits(qint64 entriesLimit, qint64 bytesLimit);
    void readListing(const QByteArray& chunk);
    // Ends the running 7-Zip; the run then fails with `reason`. On the
    // thread that runs 7-Zip only.
    void stopFor(const QString& reason);
    void readOutput();
    // The text of a failed run: the last non-empty line of standard error,
    // else of standard output, else the exit code.
    QString failureText() const;

    // Read by kill() on other threads: fixed at construction.
    const QString programPath;
    // Owned: 7-Zip ends with the host, however the host ends.
    Platform::Process::OwnedProcess process;
    QString archivePath;
    QString path;
    QString format;
    QByteArray output;
    QByteArray errorOutput;
    qint64 lastProgressTime = 0;
    QString errorText;
    // While the listing runs: its output is tallied, not kept.
    std::optional<Listing> listing;
    qint64 maxEntries = 0;
    qint64 maxBytes = 0;
    QString stopReason;

    // Set by kill(); the thread that runs 7-Zip sees it within
    // OstrickTiming::stopCheck and kills its own process: that thread alone
    // reaps it, so the process it signals is still 7-Zip.
    std::atomic<bool> killed{false};
    // Last: it may call kill() while it is built.
    teardown::Watch stopWatch{[this] { kill(); }};
};
