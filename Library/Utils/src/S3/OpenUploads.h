#pragma once

// Multipart uploads opened on a store and not yet completed or aborted. Parts
// of an upload left open stay on the store, and are billed, until someone
// aborts it: a store without a lifecycle rule never expires them. Each open
// upload is one small file in the user's cache folder, locked for as long as
// the upload that wrote it runs. An entry nobody holds was left open (the
// network went down before the abort, the process ended) and the next call
// to that store aborts it.

#include "FileSystem/Fd.h"
#include "Utils/S3/Auth.h"

#include <QByteArray>
#include <QString>

#include <curl/curl.h>

#include <QSet>

#include <optional>
#include <string>

namespace S3Detail {

class OpenUpload {
public:
    OpenUpload();
    ~OpenUpload();
    OpenUpload(const OpenUpload&) = delete;
    OpenUpload& operator=(const OpenUpload&) = delete;

    // Writes the entry and holds it. An entry that cannot be written only
    // means nobody cleans up after a failure; the upload itself goes on.
    static void Record(OpenUpload& entry, const std::string& endpoint, const std::string& bucket,
                       const std::string& key, const QByteArray& uploadId);
    // The upload was completed or aborted: the entry goes.
    void Forget();

private:
    FileSystem::Fd fd_;
    QString path_;
};

// Aborts every entry for the auth's endpoint that no running upload holds,
// and drops those the store no longer knows. Stops at the first failure to
// reach the store: it is still away, and the next call tries again.
void AbortLeftOpen(const S3::Auth& auth);

// A create whose answer never came (cut, cancelled) may have opened an
// upload all the same, perhaps only after the call gave up on it: the next
// call aborts the uploads of the key that were not open `before` it and that
// no running upload holds.
void RecordLostCreate(const std::string& endpoint, const std::string& bucket, const std::string& key,
                      const QSet<QByteArray>& before);

// The ids of the uploads that run now, in this process or another.
QSet<QByteArray> HeldUploadIds();

// The ids of the uploads open on the store for exactly this key; nothing
// when the store does not tell (keys without the right to list them).
std::optional<QSet<QByteArray>> OpenUploadIds(CURL* easy, const S3::Auth& auth, const std::string& bucket,
                                              const std::string& key);

enum class AbortOutcome {
    Gone,      // aborted, or no longer known to the store
    Refused,   // the store answered no (these keys may not abort it)
    Unreached, // no answer: the store or the network is away
};

AbortOutcome Abort(CURL* easy, const S3::Auth& auth, const std::string& bucket, const std::string& key,
                   const QByteArray& uploadId);

// Aborts the uploads of the key that were not open `before` and are not
// `spared` (running ones): those a create whose answer was lost opened.
AbortOutcome AbortOpenedSince(CURL* easy, const S3::Auth& auth, const std::string& bucket, const std::string& key,
                              const QSet<QByteArray>& before, const QSet<QByteArray>& spared);

} // namespace S3Detail
