/*
 * Turns a password and its salt into the login hash, choosing the codec first because the digest
 * depends on the encoded bytes, not on the characters.
 */
#include "Session/PasswordHash.h"

#include <QCryptographicHash>
#include <QTextCodec>

#include <glog/logging.h>

QString PasswordHash(const QString& password, const QString& salt, const QByteArray& codePage)
{
    QTextCodec* codec = QTextCodec::codecForName(codePage);
    if (!codec) {
        LOG(WARNING) << "PasswordHash unknown_code_page:" << codePage.constData();
        codec = QTextCodec::codecForName("GBK");
    }
    const QByteArray bytes = codec->fromUnicode(password + salt);
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}
