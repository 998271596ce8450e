#pragma once
// A moto bucket of its own per test, objects put and read back through the
// library's own S3 calls, files in a temp folder.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QTemporaryDir>

#include "MotoFixture.h"
#include "Support/Files.h"
#include "Utils/S3.h"

namespace S3ViewTest {

class S3ViewTest : public ::testing::Test {
protected:
    void SetUp() override;

    // Stores `content` under `key`.
    void Put(const QString& key, const QByteArray& content);
    // Every key under `prefix`.
    QSet<QString> Keys(const QString& prefix = QString()) const;
    // Writes a file below the temp folder and returns its path.
    QString WriteFile(const QString& relative, const QByteArray& content) const;

    TestKit::MotoState moto;
    QString bucket;
    S3::Auth::Type auth;
    QTemporaryDir dir;
};

} // namespace S3ViewTest
