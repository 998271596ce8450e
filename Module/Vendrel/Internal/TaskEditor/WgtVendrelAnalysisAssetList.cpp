#include "TaskEditor/WgtVendrelAnalysisAssetList.h"

#include "ui_WgtVendrelAnalysisAssetList.h"

#include <json/value.h>

#include <Utils/FileSystem.h>

#include "Controller/Controller.h"

void WgtVendrelAnalysisAssetList::Run(const std::shared_ptr<Model::TaskAnalysis>& task)
{
    QString resultDir;
    {
        auto lock = task->Lock();
        resultDir = task->resultDir;
    }
    const auto upload = FileSystem::ReadJsonFileWithJsonCPP(FileSystem::Join({resultDir, "upload.json"}));
    // A file that is not an object is as unusable as a missing one.
    if (!upload || !upload->isObject()) {
        Controller::Instance()->ShowError(QStringLiteral("错误"), QStringLiteral("读取资产文件列表失败，请重新解析。"));
        return;
    }
    WgtVendrelAnalysisAssetList dialog(Paths(*upload));
    dialog.exec();
}

QStringList WgtVendrelAnalysisAssetList::Paths(const Json::Value& upload)
{
    // JsonCpp throws on member access of the wrong kind: every level is
    // checked before it is read.
    QStringList paths;
    const Json::Value& types = upload["AssetsType"];
    if (!types.isArray())
        return paths;
    for (const Json::Value& type : types) {
        if (!type.isString())
            continue;
        const Json::Value& group = upload[type.asString()];
        if (!group.isArray())
            continue;
        for (const Json::Value& file : group) {
            if (file.isObject() && file["Local"].isString())
                paths << QString::fromStdString(file["Local"].asString());
        }
    }
    return paths;
}

WgtVendrelAnalysisAssetList::WgtVendrelAnalysisAssetList(const QStringList& paths)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtVendrelAnalysisAssetList)
{
    ui->setupUi(this);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::reject);
    ui->textEdit->setLineWrapMode(QTextEdit::NoWrap);
    // Plain text: a file name may hold "<".
    ui->textEdit->setPlainText(paths.join("\n"));
}

WgtVendrelAnalysisAssetList::~WgtVendrelAnalysisAssetList()
{
    delete ui;
}
