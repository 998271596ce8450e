/*
 * Prepares a fresh bucket and a host widget for each net disk test and signs in with storage
 * settings that lead to that bucket. SetUp has to run before a page is built, because it sets the
 * main widget under which the transfer dialog is later found.
 */
#include "NetDiskTestKit.h"

#include <QDir>
#include <QTest>

#include <Utils/S3.h>

#include <StyleController.h>

#include "Controller.h"

namespace PalumoTest {

void NetDiskTest::SetUp()
{
    PalumoTest::SetUp();
    auto state = TestKit::ReadMotoState();
    ASSERT_TRUE(state) << state.error().toStdString();
    moto = *state;
    auto made = TestKit::NewBucket(moto, "netdisk");
    ASSERT_TRUE(made) << made.error().toStdString();
    bucket = *made;
    S3::Init();
    host = std::make_unique<QWidget>();
    Controller::Instance()->mainWidget = host.get();
}

void NetDiskTest::TearDown()
{
    // Deletes the child widgets too, so a page placed in the host is gone before the base fixture
    // is torn down.
    host.reset();
    Controller::Instance()->internalUser = false;
    PalumoTest::TearDown();
}

pb::SignInResp NetDiskTest::MotoSignInReply(int userId) const
{
    pb::SignInResp reply = SignInReply();
    reply.mutable_clientasset()->mutable_userasset()->mutable_userinfo()->set_id(userId);
    // Both storage keys are enciphered with the first 16 characters of kToken; the other settings
    // stay plain.
    const std::string key = kToken.substr(0, 16);
    // The number is the reply's map key; the config's own region is moto's and is the same for
    // both.
    for (const auto& [region, prefix] : {std::pair{31, "u7/"}, std::pair{1, "r1/"}}) {
        pb::OssConfig config;
        config.set_ak(Encipher(moto.accessKey.toStdString(), key));
        config.set_sk(Encipher(moto.secretKey.toStdString(), key));
        config.set_endpoint(moto.endpoint.toStdString());
        config.set_region(moto.region.toStdString());
        config.set_bucket(bucket.toStdString());
        config.set_s3forcepathstyle(true);
        config.set_uploadprefix(prefix);
        (*reply.mutable_ossconfig())[region] = config;
    }
    return reply;
}

void NetDiskTest::Put(const QString& key, const QByteArray& content)
{
    auto stored = TestKit::PutObject(moto, bucket, key, content);
    ASSERT_TRUE(stored) << stored.error().toStdString();
}

QImage NetDiskTest::ScreenshotWithSheet(QWidget* widget, const QString& name)
{
    StyleController::Register(widget, ":/StyleSheet/Palumo.qss");
    StyleController::ChangeStyleSheet();
    widget->show();
    return TestKit::Screenshot(widget, name);
}

} // namespace PalumoTest
