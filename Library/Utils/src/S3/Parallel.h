#pragma once

#include "Utils/Sync/Context.h"

#include <curl/curl.h>

#include <expected>
#include <functional>
#include <string>

namespace S3Detail {

using Job = std::function<std::expected<void, std::string>(int index, CURL* easy)>;

// Runs job(0..count-1) on up to `workers` threads (the caller's among them),
// each with its own connection. The first failure cancels `context` (a
// context of this call only) so the others stop soon, and is returned.
std::expected<void, std::string> RunParallel(int count, int workers, const Sync::Context::Type& context,
                                             const Job& job);

} // namespace S3Detail
