// Started in place of a DCC application. It appends what it does to the file
// named by FAKE_DCC_LOG, one JSON object a line ("event": "start" with the
// arguments, "token", "reported", "child", "hang", "end"), and acts as its
// scene file says: an argument naming a JSON file with a "mode" ("\" read as
// "/"). Without one it reads FAKE_DCC_MODE and FAKE_DCC_TIPS (JSON text).
//
// Modes:
//   report           ask the token (command 5), write tips.json and
//                    taskInfo.json into a "vendrel_*" folder of the temporary
//                    folder, report it (command 3), exit 0 (the default)
//   exit             exit 0 without a report
//   crash            die of a signal without a report
//   reportThenCrash  report, then die of a signal
//   brokenTips       report a folder whose tips.json is not JSON
//   hang             start a child in the same process group, then wait
//                    until killed
// Scene keys besides "mode": "tips" (the tips.json object), "askTokenAgain"
// (ask the token once more after the report), "files" (further files of the
// report folder: name -> JSON written there, taking the place of a default
// one: the task's upload.json, a richer taskInfo.json).
#include <QByteArray>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <Platform/RegistryStore.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>
#include <unistd.h>

namespace {

void Log(QJsonObject event)
{
    const QString path = qEnvironmentVariable("FAKE_DCC_LOG");
    if (path.isEmpty())
        return;
    event.insert("pid", static_cast<qint64>(::getpid()));
    QFile file(path);
    if (file.open(QIODevice::Append))
        file.write(QJsonDocument(event).toJson(QJsonDocument::Compact) + "\n");
}

[[noreturn]] void Crash()
{
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    Log({{"event", "crash"}});
    std::abort();
}

// The scene's settings; `name` gets the scene's file name when one was given.
QJsonObject SceneOf(const QStringList& arguments, QString& name)
{
    for (QString argument : arguments) {
        argument.replace('\\', '/');
        if (!QFileInfo(argument).isFile())
            continue;
        QFile file(argument);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QJsonObject scene = QJsonDocument::fromJson(file.readAll()).object();
        if (scene.contains("mode")) {
            name = QFileInfo(argument).fileName();
            return scene;
        }
    }
    QJsonObject scene{{"mode", qEnvironmentVariable("FAKE_DCC_MODE", "report")}};
    const QByteArray tips = qgetenv("FAKE_DCC_TIPS");
    if (!tips.isEmpty())
        scene.insert("tips", QJsonDocument::fromJson(tips).object());
    return scene;
}

int ServerPort()
{
    Platform::RegistryStore store("HKEY_CURRENT_USER\\SOFTWARE\\Kestrune");
    store.beginGroup("Vendrel");
    const QString text = QString::fromUtf8(QByteArray::fromBase64(store.value("RPC_PARAM").toByteArray()));
    const auto match = QRegularExpression("^RPC\\[(\\d+)\\]RPC$").match(text);
    return match.hasMatch() ? match.captured(1).toInt() : 0;
}

// One request on a connection of its own; the reply until the server closes.
QByteArray Ask(int port, const QJsonObject& request)
{
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(port));
    if (!socket.waitForConnected(5000))
        return {};
    const QByteArray body = QJsonDocument(request).toJson(QJsonDocument::Compact);
    socket.write(QByteArray::number(body.size()).rightJustified(10, '0') + body);
    socket.waitForBytesWritten(5000);
    QByteArray reply;
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        reply += socket.readAll();
    return reply + socket.readAll();
}

QString AskToken(int port)
{
    const QByteArray reply = Ask(port, {{"cmd", 5}});
    const QString token = QJsonDocument::fromJson(reply).object().value("data").toObject().value("token").toString();
    Log({{"event", "token"}, {"token", token}});
    return token;
}

bool WriteFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

void Report(int port, const QString& token, const QJsonObject& scene, const QString& sceneName)
{
    QTemporaryDir folder(QDir::tempPath() + "/vendrel_XXXXXX");
    folder.setAutoRemove(false);
    const QString dir = folder.path();
    const QByteArray tips = scene.value("mode").toString() == "brokenTips"
                                ? QByteArray("{\"error\": [")
                                : QJsonDocument(scene.value("tips").toObject()).toJson();
    const QJsonObject taskInfo{
        {"SceneInfo", QJsonObject{{"CgFileName", sceneName}, {"ProjectId", 999}}},
        {"FakeDcc", QJsonObject{{"kept", true}}},
    };
    WriteFile(dir + "/tips.json", tips);
    WriteFile(dir + "/taskInfo.json", QJsonDocument(taskInfo).toJson());
    const QJsonObject files = scene.value("files").toObject();
    for (auto it = files.begin(); it != files.end(); ++it) {
        const QJsonValue value = it.value();
        WriteFile(dir + "/" + QFileInfo(it.key()).fileName(),
                  value.isArray() ? QJsonDocument(value.toArray()).toJson() : QJsonDocument(value.toObject()).toJson());
    }
    const QByteArray reply =
        Ask(port, {{"cmd", 3}, {"temp_dir", QString::fromLatin1(dir.toUtf8().toBase64())}, {"token", token}});
    Log({{"event", "reported"}, {"dir", dir}, {"reply", QString::fromUtf8(reply)}});
}

[[noreturn]] void Hang()
{
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;)
            ::pause();
    }
    Log({{"event", "child"}, {"child", static_cast<qint64>(child)}});
    Log({{"event", "hang"}});
    for (;;)
        ::pause();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments().mid(1);
    Log({{"event", "start"}, {"args", QJsonArray::fromStringList(arguments)}});

    QString sceneName;
    const QJsonObject scene = SceneOf(arguments, sceneName);
    const QString mode = scene.value("mode").toString();
    if (mode == "hang")
        Hang();
    if (mode == "crash")
        Crash();
    if (mode == "exit") {
        Log({{"event", "end"}});
        return 0;
    }

    const int port = ServerPort();
    const QString token = AskToken(port);
    Report(port, token, scene, sceneName);
    if (scene.value("askTokenAgain").toBool())
        AskToken(port);
    if (mode == "reportThenCrash")
        Crash();
    Log({{"event", "end"}});
    return 0;
}
