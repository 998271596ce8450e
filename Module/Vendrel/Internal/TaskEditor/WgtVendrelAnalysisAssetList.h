#pragma once
// Lists the local paths of every file an analysis collected for upload, as
// the task's upload.json names them.
#include <QStringList>

#include <memory>

#include <Utils/Dialog.h>

#include "Model/TaskAnalysis.h"

namespace Json {
class Value;
}
namespace Ui {
class WgtVendrelAnalysisAssetList;
}

class WgtVendrelAnalysisAssetList : public Dialog {
    Q_OBJECT

public:
    // Reads the task's upload.json and shows its paths, or an error box when
    // the file cannot be read.
    static void Run(const std::shared_ptr<Model::TaskAnalysis>& task);
    // The "Local" paths of the groups that "AssetsType" names, in order;
    // entries of the wrong kind are skipped.
    static QStringList Paths(const Json::Value& upload);

    explicit WgtVendrelAnalysisAssetList(const QStringList& paths);
    ~WgtVendrelAnalysisAssetList() override;

private:
    Ui::WgtVendrelAnalysisAssetList* ui;
};
