#pragma once
// "下载源文件" of both task pages: opens the task's source-package address in
// the default browser, unless the account is in arrears. The address carries
// the session token and is never logged.
#include <QString>

void downloadSourceFile(const QString& taskId);
