/*
 * Opens a link with the desktop's handler and, if that fails, logs it and shows the user an error
 * worded for a folder or for a web page.
 */
#include "Utils/OpenLink.h"

#include <QDesktopServices>

#include <glog/logging.h>

#include "Utils/MessageBox.h"

// The result goes to the log and the dialog, so the query, fragment and user info, which can carry
// credentials, are cut. A local file is shown as a plain path.
QString LinkForDisplay(const QUrl& url)
{
    if (url.isLocalFile())
        return url.toLocalFile();
    return url.toDisplayString(QUrl::RemoveQuery | QUrl::RemoveFragment | QUrl::RemoveUserInfo);
}

bool OpenLinkOrSay(QWidget* parent, const QUrl& url)
{
    if (QDesktopServices::openUrl(url))
        return true;
    const QString shown = LinkForDisplay(url);
    LOG(WARNING) << "打开链接失败: " << shown.toStdString();
    if (url.isLocalFile())
        MessageBox::ShowError(parent, QStringLiteral("打开文件夹失败"),
                              QStringLiteral("无法打开 %1，请检查系统是否设置了默认的文件管理器。").arg(shown));
    else
        MessageBox::ShowError(
            parent, QStringLiteral("打开网页失败"),
            QStringLiteral("无法打开网页 %1，请先设置默认浏览器，或复制地址到浏览器中打开。").arg(shown));
    return false;
}

bool OpenLinkOrSay(QWidget* parent, const QString& address)
{
    return OpenLinkOrSay(parent, QUrl(address));
}
