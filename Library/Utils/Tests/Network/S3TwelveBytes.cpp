/*
 * Writes the twelve bytes to a temporary file, uploads that file with the given timing in force,
 * and hands the caller the upload's own result.
 */
#include "S3TwelveBytes.h"

#include <QFile>
#include <QTemporaryDir>

namespace NetTest {

std::expected<void, std::string> UploadTwelveBytes(const TestKit::HttpServer& server, const S3::Timing& timing,
                                                   const Sync::Context::Type& context)
{
    S3::Timing::Set(timing);
    QTemporaryDir dir;
    QFile file(dir.filePath("obj"));
    if (!file.open(QIODevice::WriteOnly) || file.write("123456789abc") != 12)
        return std::unexpected(std::string("cannot write the file"));
    // Closing flushes the buffered bytes; the upload gets just the file's name.
    file.close();
    const auto auth = S3::Auth::New("AK", "SK", "http://127.0.0.1:" + std::to_string(server.Port()), "r1", false);
    const auto done =
        S3::Upload(context, auth, S3::UploadObject::New(file.fileName().toStdString(), "b", "obj"), nullptr);
    S3::Timing::Set({});
    return done;
}

} // namespace NetTest
