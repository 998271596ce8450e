/*
 * Supplies the network reset command as program and arguments, fixed on Windows and split from the
 * configured line elsewhere.
 */
#include "Platform/NetworkReset.h"

#include <QProcess>

namespace Platform::NetworkReset {

std::expected<Command, QString> ResetCommand(const QString& configured)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(configured);
    return Command{QStringLiteral("cmd"), {"/c", "chcp", "65001", "&", "netsh", "winsock", "reset"}};
#else
    QStringList words = QProcess::splitCommand(configured);
    // An empty or blank line gives no words, so takeFirst below has one to take.
    if (words.isEmpty())
        return std::unexpected(QStringLiteral("未配置重置网络的命令"));
    const QString program = words.takeFirst();
    return Command{program, words};
#endif
}

} // namespace Platform::NetworkReset
