#pragma once
// Helpers of the page tests: a signed-in session against the fake service
// with boxes going to a sink, nodes fed through the fake's ClientAsset, the
// connection files in the per-user folder of the test's roots, and the fake
// remote-desktop client first on PATH with what each of its runs recorded.
#include <QList>
#include <QString>
#include <QStringList>

#include <Utils/MessageBoxSink.h>

#include "PalumoTestKit.h"
#include "Support/Screenshot.h"

class QWidget;

namespace PalumoTest {

// A node of status `status` at `ip`; `order` sets the place in the session's
// list (a higher order is listed later).
pb::TaskInfo NodeAt(const std::string& taskId, int order, int status = pb::TaskStatusRunning,
                    const std::string& ip = "10.0.0.1");

// One run of the fake remote-desktop client.
struct RdpRun {
    QString name; // "<connection file base name>-<pid>"
    QStringList arguments;
    QByteArray standardInput;
    QByteArray file;
    // The connection file's and its folder's permission bits, as the client found them.
    int fileMode = 0;
    int folderMode = 0;
    QString configFolder;
    // When the connection file was written (nanoseconds since the epoch).
    qint64 written = 0;
};

class FakeRdpClient {
public:
    // Puts the fake first on PATH and gives it an empty record folder.
    FakeRdpClient();
    ~FakeRdpClient();
    // Runs that have recorded everything, oldest connection file first.
    QList<RdpRun> Runs() const;
    bool WaitForRuns(int count) const;
    // Behaviour of later runs.
    void SetStatus(int status);
    void SetOutput(const QString& output);
    void SetWaiting(bool wait);
    // Takes the fake off PATH (and off the whole PATH: no client at all).
    void RemoveFromPath();

    QString record;

private:
    QByteArray savedPath;
};

// Pages with a scratch folder of their own; boxes
// are real (drive them with TestKit::ModalDriver).
class PalumoPagesBase : public PalumoTest {
protected:
    void SetUp() override;
    void TearDown() override;
    // Sends the nodes through the next ClientAsset reply and waits for the
    // node list to arrive on the GUI thread.
    void Feed(const std::vector<pb::TaskInfo>& append, const std::vector<pb::TaskInfo>& remove = {});

    // A private folder for a test's own files.
    QString scratch;
};

// As above, with every box going to a sink.
class PalumoPagesTest : public PalumoPagesBase {
protected:
    // "title|text" of every box of `kind` shown so far.
    QStringList Boxes(MessageBoxSink::Kind kind = MessageBoxSink::Kind::Error) const;

    MessageBoxSink sink;
};

} // namespace PalumoTest
