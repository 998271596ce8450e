#pragma once

// Object-store calls (S3 protocol, SigV4-signed). All block the calling
// thread and need no event loop. Errors are readable UTF-8 texts that never
// carry keys, signatures or tokens. Progress callbacks run on worker threads,
// one at a time, and never after the call has returned.

#include "Utils/UtilsExport.h"
#include "Utils/S3/Auth.h"
#include "Utils/S3/Client.h"
#include "Utils/S3/DownloadObject.h"
#include "Utils/S3/ObjectInfo.h"
#include "Utils/S3/Timing.h"
#include "Utils/S3/UploadObject.h"
#include "Utils/Sync/Context.h"
#include "Utils/Sync/Speed.h"

#include <cstdint>
#include <expected>
#include <functional>
#include <list>
#include <memory>
#include <string>

namespace S3 {

using Progress = std::function<void(const Sync::Speed::Type&)>;

// Process-wide set-up; called once at start, harmless to call again.
UTILS_EXPORT void Init();

// Stores each file under its bucket and key. Large files go up as parallel
// multipart parts. Each part (or small file) is read once into memory, hashed
// and sent from there; Timing::uploadMemory caps those bytes. Cancelling the
// context ends the call soon with an error, except once the store is joining
// a file's parts: the call then waits for its answer and reports that. Each
// body carries its MD5 for the store to check. A multipart upload is recorded
// as open until it is completed or aborted; one left open (an outage, a lost
// reply, a process that ended) is aborted by the next Upload or Download to
// that store.
UTILS_EXPORT std::expected<void, std::string> Upload(const Sync::Context::Type& context, const Auth::Type& auth,
                                                     const UploadObject::Type& object, const Progress& progress);
UTILS_EXPORT std::expected<void, std::string> Upload(const Sync::Context::Type& context, const Auth::Type& auth,
                                                     const std::list<UploadObject::Type>& objects,
                                                     const Progress& progress);

// Fetches each object into its local path (folders created); a file appears
// only when complete, and checked against the store's MD5 of it where the
// store keeps one (an ETag of an object stored in one piece).
UTILS_EXPORT std::expected<void, std::string> Download(const Sync::Context::Type& context, const Auth::Type& auth,
                                                       const DownloadObject::Type& object, const Progress& progress);
UTILS_EXPORT std::expected<void, std::string> Download(const Sync::Context::Type& context, const Auth::Type& auth,
                                                       const std::list<DownloadObject::Type>& objects,
                                                       const Progress& progress);

// Every object under prefix (all pages). With a delimiter, the common
// prefixes come as entries with isPrefix set.
UTILS_EXPORT std::expected<std::list<ObjectInfo>, std::string> ListObjects(const Auth::Type& auth,
                                                                           const std::string& bucket,
                                                                           const std::string& prefix,
                                                                           const std::string& delimiter = {});
// As above; cancelling the context ends the call soon with an error.
UTILS_EXPORT std::expected<std::list<ObjectInfo>, std::string>
ListObjects(const Sync::Context::Type& context, const Auth::Type& auth, const std::string& bucket,
            const std::string& prefix, const std::string& delimiter = {});

UTILS_EXPORT std::expected<ObjectInfo, std::string> ObjectHeader(const Client::Type& client, const std::string& bucket,
                                                                 const std::string& key);

// Total bytes stored under prefix.
UTILS_EXPORT std::expected<std::int64_t, std::string> PrefixSize(const Auth::Type& auth, const std::string& bucket,
                                                                 const std::string& prefix);
// As above; cancelling the context ends the call soon with an error.
UTILS_EXPORT std::expected<std::int64_t, std::string> PrefixSize(const Sync::Context::Type& context,
                                                                 const Auth::Type& auth, const std::string& bucket,
                                                                 const std::string& prefix);

UTILS_EXPORT std::expected<void, std::string> DeleteObject(const Auth::Type& auth, const std::string& bucket,
                                                           const std::string& key);
// As above; cancelling `context` ends the call.
UTILS_EXPORT std::expected<void, std::string> DeleteObject(const Sync::Context::Type& context, const Auth::Type& auth,
                                                           const std::string& bucket, const std::string& key);

} // namespace S3
