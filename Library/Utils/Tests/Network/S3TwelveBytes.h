#pragma once
// The upload that the fake-store tests drive: twelve bytes as "b/obj".
#include <expected>
#include <string>

#include "HttpServer.h"
#include "Utils/S3.h"
#include "Utils/Sync/Context.h"

namespace NetTest {

// Uploads "123456789abc" as "b/obj" to `server` under `timing` (reset
// afterwards), cancellable through `context`.
std::expected<void, std::string> UploadTwelveBytes(const TestKit::HttpServer& server, const S3::Timing& timing,
                                                   const Sync::Context::Type& context = Sync::Context::New());

} // namespace NetTest
