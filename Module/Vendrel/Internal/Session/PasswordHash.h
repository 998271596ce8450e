#pragma once
#include <QByteArray>
#include <QString>

// The password as the service expects it: MD5, in 32 lower-case hexadecimal
// digits, of the password followed by the salt, encoded in `codePage` (an
// unknown code page falls back to GBK).
QString PasswordHash(const QString& password, const QString& salt, const QByteArray& codePage);
