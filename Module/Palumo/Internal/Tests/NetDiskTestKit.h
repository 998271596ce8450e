#pragma once
// The net disk's tests: signed in against the fake service with both regions'
// storage in one moto bucket (region 31 below "u7/", region 1 below "r1/"),
// the module widget stood in for by a host widget that owns the transfer
// dialog, and screenshots with the Palumo sheet.
#include <QString>
#include <QWidget>

#include <memory>

#include "MotoFixture.h"
#include "PalumoTestKit.h"
#include "Support/Screenshot.h"

namespace PalumoTest {

class NetDiskTest : public PalumoTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // A sign-in reply whose storage keys (enciphered) and buckets are moto's.
    pb::SignInResp MotoSignInReply(int userId = 7) const;
    // Stores `content` under `key` of the bucket.
    void Put(const QString& key, const QByteArray& content);
    // Dresses `widget` with the Palumo sheet, shows it and saves it with
    // TestKit::Screenshot as build/screenshots/<name>.png; the picture.
    static QImage ScreenshotWithSheet(QWidget* widget, const QString& name);

    TestKit::MotoState moto;
    QString bucket;
    // Stands for the module widget: parent of the transfer dialog and the boxes.
    std::unique_ptr<QWidget> host;
};

} // namespace PalumoTest
