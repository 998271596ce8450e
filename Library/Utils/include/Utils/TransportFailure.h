#pragma once

#include <QString>

#include "Utils/UtilsExport.h"

// A short Chinese sentence for a failed request, from the transport's own
// text (gRPC status message, curl error, "HTTP 404"): cannot connect, timed
// out, refused, certificate, host not found, HTTP status. Users see the
// sentence; the caller logs the raw text. A text without Latin letters
// (already Chinese) comes back as is.
UTILS_EXPORT QString TransportFailureText(const QString& raw);

// What the service sessions put before a transport's text in a reply.
inline constexpr char kServiceRequestFailed[] = "请求服务器失败: ";

// `text` as users read it: when it holds `prefix`, the transport's raw text
// after it becomes TransportFailureText and goes to the log (WARNING, with
// `where`). Any other text comes back unchanged.
UTILS_EXPORT QString ReadableFailure(const QString& text, const QString& prefix, const char* where);
