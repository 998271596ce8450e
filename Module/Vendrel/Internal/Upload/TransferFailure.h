#pragma once
// What an upload row says of a failed service call or store transfer: the
// network's and the store's own words become a Chinese sentence (the raw
// text goes to the log); our own reasons stay as they are.
#include <QString>

#include <string>

namespace TransferFailure {

// A reply's message: after "请求服务器失败: " the transport's text becomes
// a sentence; the service's own refusal stays.
QString OfService(const std::string& message);

// A store error ("上传 bucket/key 失败: 网络请求失败: ..."): the object it
// names stays, the transport's text or the store's HTTP answer after it
// becomes a sentence. A cancel, an unreadable or replaced file stay.
QString OfStore(const std::string& error);

} // namespace TransferFailure
