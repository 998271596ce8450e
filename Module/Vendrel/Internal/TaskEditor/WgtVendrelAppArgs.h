#pragma once
// The render arguments that only one DCC kind knows, as a panel of the task
// argument editor. The bare base is the empty panel of app types without
// such arguments; each kind's panel reads its keys from the task document
// and writes them back, leaving every other key alone.
#include <QVariantMap>
#include <QWidget>

#include <expected>

class WgtVendrelAppArgs : public QWidget {
public:
    explicit WgtVendrelAppArgs(QWidget* parent = nullptr)
        : QWidget(parent)
    {
    }

    // Fills the widgets from the task document.
    virtual void LoadTaskInfo(const QVariantMap& taskInfo) { (void)taskInfo; }
    // Writes the widgets into the task document; an error carries the text
    // to show, and then the document is untouched.
    virtual std::expected<void, QString> SaveTaskInfo(QVariantMap& taskInfo)
    {
        (void)taskInfo;
        return {};
    }
};

namespace TaskDoc {

// The sub-map under `key`; empty when missing or not a map.
inline QVariantMap SubMap(const QVariantMap& taskInfo, const QString& key)
{
    return taskInfo.value(key).toMap();
}

// Sets one key of the sub-map under `key` by read-modify-write.
inline void SetSubKey(QVariantMap& taskInfo, const QString& key, const QString& subKey, const QVariant& value)
{
    QVariantMap sub = SubMap(taskInfo, key);
    sub.insert(subKey, value);
    taskInfo.insert(key, sub);
}

} // namespace TaskDoc
