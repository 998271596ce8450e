/*
 * Builds the surroundings in which the real analyzer starts a fake DCC. SetUp makes a private
 * application folder, shortens the waits, and passes the log's path to the fake through the
 * environment, which started processes inherit. Tests then write a scene, make a task for it and
 * push it; they follow the run through the log and through snapshots of the task. TearDown ends
 * the analyzer before it restores the settings that a run depends on.
 */
#include "AnalysisTestKit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <Utils/SubProcess.h>

#include <csignal>

#include "Analysis/Analyzer.h"
#include "Common/AppFolder.h"
#include "Common/VendrelTiming.h"

namespace VendrelTest {

void AnalysisTest::SetUp()
{
    RpcTest::SetUp();
    ASSERT_TRUE(work.isValid());
    appFolder = work.path() + "/app";
    ASSERT_TRUE(QDir().mkpath(appFolder));
    SetAppFolder(appFolder);
    // A cloud job that runs without a service retries its upload configuration.
    auto vendrelTiming = VendrelTiming::Get();
    vendrelTiming.uploadConfigRetryPause = std::chrono::milliseconds(5);
    VendrelTiming::Set(vendrelTiming);
    SubProcess::Timing timing;
    // Short pauses keep the tests quick; tests that must rule out a forced kill raise the grace
    // themselves.
    timing.poll = std::chrono::milliseconds(10);
    timing.killGrace = std::chrono::milliseconds(100);
    SubProcess::Timing::Set(timing);
    qputenv("FAKE_DCC_LOG", QFile::encodeName(work.path() + "/dcc.log"));
    // Environment variables outlive a test in the same process, so a mode set by an earlier one
    // would otherwise steer this one's fake.
    qunsetenv("FAKE_DCC_MODE");
    qunsetenv("FAKE_DCC_TIPS");
    dcc = InstallDcc("blender.exe");
}

void AnalysisTest::TearDown()
{
    // Comes first because it stops a run that is still going, which needs the timing, the
    // application folder and the server that are taken down next.
    Analyzer::Destroy();
    SubProcess::Timing::Set({});
    SetAppFolder(QString());
    RpcTest::TearDown();
}

QString AnalysisTest::InstallDcc(const QString& relativePath)
{
    const QString path = appFolder + "/dcc/" + relativePath;
    QDir().mkpath(QFileInfo(path).path());
    // QFile::copy refuses to overwrite, so a second install at the same path needs the old copy
    // gone.
    QFile::remove(path);
    EXPECT_TRUE(QFile::copy(FAKE_DCC_PATH, path));
    // Carries over the executable bit, without which the copy could not be started.
    QFile::setPermissions(path, QFile::permissions(FAKE_DCC_PATH));
    return path;
}

// The file is closed, and so fully written, when this returns; a process started afterwards sees
// all of it.
QString AnalysisTest::WriteScene(const QString& name, const QJsonObject& settings)
{
    const QString path = work.path() + "/scenes/" + name;
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(settings).toJson());
    return path;
}

std::shared_ptr<Model::TaskAnalysis> AnalysisTest::LocalTask(pb::AppType appType, const QString& scene,
                                                             const QString& executable)
{
    // The three numbers differ, so a test notices when one lands in another's place.
    auto choice = std::make_shared<Model::RenderEnv>();
    choice->executable = executable;
    choice->renderEnvId = 20;
    choice->projectGroupId = 5;
    choice->nodeType = 3;
    return Model::TaskAnalysis::New(appType, scene, choice);
}

// No log file yet means no events. A line caught half written parses to an empty object, which has
// no "event" and so matches no name in EventsNamed.
QList<QJsonObject> AnalysisTest::Events() const
{
    QList<QJsonObject> events;
    QFile file(work.path() + "/dcc.log");
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (!line.trimmed().isEmpty())
            events.append(QJsonDocument::fromJson(line).object());
    }
    return events;
}

QList<QJsonObject> AnalysisTest::EventsNamed(const QString& event) const
{
    QList<QJsonObject> named;
    for (const auto& entry : Events()) {
        if (entry.value("event").toString() == event)
            named.append(entry);
    }
    return named;
}

bool AnalysisTest::WaitForStatus(const std::shared_ptr<Model::TaskAnalysis>& task, int status,
                                 std::chrono::milliseconds timeout)
{
    // Takes a fresh snapshot on each try, since the record changes while the event loop turns.
    return WaitFor([&] { return Snap(task).status == status; }, timeout);
}

bool AnalysisTest::WaitForEvent(const QString& event, std::chrono::milliseconds timeout)
{
    return WaitFor([&] { return !EventsNamed(event).isEmpty(); }, timeout);
}

Model::TaskAnalysis Snap(const std::shared_ptr<Model::TaskAnalysis>& task)
{
    return task->Snapshot();
}

bool ProcessGone(qint64 pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled.
    if (::kill(static_cast<pid_t>(pid), 0) != 0)
        return true;
    // Reparented and not yet reaped: it no longer runs.
    QFile stat(QString("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The program name stands in parentheses and may itself hold a ")", so the last one counts. In
    // "12 (a) b) Z" it is at index 8 and the state letter at 10.
    const int close = text.lastIndexOf(')');
    return close > 0 && text.mid(close + 2, 1) == "Z";
}

QJsonObject ReadObject(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace VendrelTest
