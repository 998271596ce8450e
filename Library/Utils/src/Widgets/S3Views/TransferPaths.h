#pragma once
// Where the transfer view puts things: local paths of downloaded keys (never
// outside the chosen folder) and keys of uploaded files.
#include <QString>

#include <expected>

namespace S3Views {

// The local path of `key` below `folder`, from its part after `prefix`; an
// error naming the key when that part is not a plain relative path.
std::expected<QString, QString> DownloadPath(const QString& folder, const QString& prefix, const QString& key);

// `prefix` followed by the file's path below `localFolder` (its bare name when
// it lies elsewhere), with forward slashes.
QString UploadKey(const QString& prefix, const QString& localFolder, const QString& file);

// "上传 a.txt", "下载 a.txt 等 3 个文件".
QString BatchTitle(const QString& verb, const QString& firstName, int count);

} // namespace S3Views
