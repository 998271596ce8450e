#pragma once
// A client of the local RPC server for tests: writes segments over a real
// loopback socket, turning the event loop, and reads until the server closes.
#include <QByteArray>
#include <QJsonObject>
#include <QList>

#include <chrono>

#include "Analysis/Analyzer.h"
#include "Controller/Controller.h"
#include "SessionTestKit.h"

namespace VendrelTest {

// An analysis job that records the result folders handed to it.
class RecordingJob : public AnalysisInterface {
public:
    void Exec() override {}
    void Cancel() override { cancelled = true; }
    void SetResultDir(QString dir) override { dirs.append(dir); }
    QString GetResultDir() const override { return dirs.isEmpty() ? QString() : dirs.last(); }

    QStringList dirs;
    bool cancelled = false;
};

// The submissions of SglUploadNewTask, recorded as they arrive.
struct UploadSpy {
    struct Upload {
        int appType;
        QString folder;
        QString cloneId;
    };
    UploadSpy()
    {
        connection = QObject::connect(Controller::Instance(), &Controller::SglUploadNewTask,
                                      [this](pb::AppType appType, QString folder, QString cloneId) {
                                          uploads.append({appType, folder, cloneId});
                                      });
    }
    ~UploadSpy() { QObject::disconnect(connection); }
    QMetaObject::Connection connection;
    QList<Upload> uploads;
};

struct RpcExchange {
    QByteArray reply;
    bool closedByServer = false;
};

// The ten-digit head and the body.
QByteArray Frame(const QByteArray& body);
QByteArray Frame(const QJsonObject& request);

// Sends each segment after a short pause and waits up to `timeout` for the
// server to close the connection.
RpcExchange Exchange(int port, const QList<QByteArray>& segments,
                     std::chrono::milliseconds timeout = std::chrono::seconds(30));
// One request, its reply parsed as a JSON object (empty when not JSON).
QJsonObject Ask(int port, const QJsonObject& request);
QJsonObject ParseObject(const QByteArray& json);

QString Base64(const QString& text);

// A render configuration with Maya 2024 and 2023 software, environments of
// Maya and 3ds Max, plug-in versions and two project groups.
bs::FindRenderConfigResp MayaConfig();
// Two usable machine types.
bs::FindUsableNodeTypeListResp UsableNodes();
// The "data" that command 4 gives for Maya 2024 with the two above.
QJsonObject MayaRenderData();

// The session fixture with the server listening, the timing shortened.
class RpcTest : public SessionTest {
protected:
    void SetUp() override;
    // Signs in and lets one sync pass report `userId`.
    void SignIn(int userId);
    // Fills the session's render configuration cache with MayaConfig().
    void FillConfig();
    // Number of connection sockets the server still holds.
    int OpenSockets() const;

    int port = 0;
};

} // namespace VendrelTest
