/*
 * Builds the replies a fake service gives during an upload and prepares the S3 store they point
 * to. newUploadStore comes first: its state and bucket are what uploadConfigReply writes into the
 * configuration. The token given there must be the one the client deciphers with, or the keys come
 * out wrong.
 */
#include "upload_test_kit.h"

#include <chrono>

#include <Utils/S3.h>

#include "session_test_kit.h"

namespace OstrickTest {

// The secret is a parameter of its own, not read from moto, so a caller can send one that does not
// match the access key.
pb::FindTaskUploadConfigResponse uploadConfigReply(const TestKit::MotoState& moto, const QString& bucket,
                                                   const QString& secret, const std::string& token)
{
    pb::FindTaskUploadConfigResponse reply;
    reply.mutable_basic()->set_ok(true);
    reply.set_taskid("cloud-9");
    reply.set_sourcepackagekey("src/cloud-9.zip");
    pb::OssConfig* oss = reply.mutable_ossconfig();
    oss->set_ak(encipher(moto.accessKey.toUtf8(), token).toStdString());
    oss->set_sk(encipher(secret.toUtf8(), token).toStdString());
    oss->set_endpoint(moto.endpoint.toStdString());
    oss->set_region(moto.region.toStdString());
    oss->set_bucket(bucket.toStdString());
    oss->set_disablessl(true);
    // Path style keeps the bucket in the URL path, so no host name with the bucket in it has to
    // resolve.
    oss->set_s3forcepathstyle(true);
    return reply;
}

pb::NotifyTaskUploadCompletedResponse notifyReply(bool ok, const std::string& msg)
{
    pb::NotifyTaskUploadCompletedResponse reply;
    reply.mutable_basic()->set_ok(ok);
    reply.mutable_basic()->set_msg(msg);
    return reply;
}

std::expected<UploadStore, QString> newUploadStore(const QString& hint)
{
    auto state = TestKit::ReadMotoState();
    if (!state)
        return std::unexpected(state.error());
    auto made = TestKit::NewBucket(*state, hint);
    if (!made)
        return std::unexpected(made.error());
    S3::Init();
    // Changing a copy of the current timing leaves its other values as they were.
    S3::Timing s3 = S3::Timing::Get();
    s3.retryPause = std::chrono::milliseconds(50);
    S3::Timing::Set(s3);
    return UploadStore{*state, *made};
}

} // namespace OstrickTest
