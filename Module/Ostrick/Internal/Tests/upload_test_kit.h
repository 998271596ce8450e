#pragma once
// The service's side of an upload in tests: the upload configuration that
// points at a bucket of moto's S3 server (keys enciphered under the session
// token, as the service sends them) and the announcement's reply.
#include <expected>
#include <string>

#include <QString>

#include "MotoFixture.h"
#include "bs.pb.h"

namespace OstrickTest {

pb::FindTaskUploadConfigResponse uploadConfigReply(const TestKit::MotoState& moto, const QString& bucket,
                                                   const QString& secret, const std::string& token);
pb::NotifyTaskUploadCompletedResponse notifyReply(bool ok, const std::string& msg);

// Moto's S3 server with a new bucket named after `hint`; the object store's
// retries are shortened (the caller puts S3::Timing back).
struct UploadStore {
    TestKit::MotoState moto;
    QString bucket;
};
std::expected<UploadStore, QString> newUploadStore(const QString& hint);

} // namespace OstrickTest
