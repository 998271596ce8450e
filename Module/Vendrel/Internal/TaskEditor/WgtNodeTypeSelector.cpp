/*
 * Offers the node types of a service reply as radio buttons and turns the checked one back into a
 * number. Both constructors pass their reply's list to the Build template, which makes one row per
 * entry and stores the type on the button as a property. SelectNodeType then runs the dialog and
 * looks for the checked button, so the buttons themselves hold the choice. ChooseForRerender wraps
 * these steps for callers with a rerender reply.
 */
#include "TaskEditor/WgtNodeTypeSelector.h"

#include "ui_WgtNodeTypeSelector.h"

#include <QButtonGroup>
#include <QColor>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>

#include "Controller/Controller.h"

namespace {

const char* const kNodeType = "NodeType";

// The service's stock wording in its colour; the text is escaped, and a
// colour that is no colour name is left out.
QString StatusHtml(const pb::UsableNodeType& entry)
{
    const QString text = QString::fromStdString(entry.status_text()).toHtmlEscaped();
    const QString colour = QString::fromStdString(entry.status_color());
    // The colour is put into the tag unescaped, so it has to pass this test first: "red" is used,
    // "red'" is not.
    if (!QColor::isValidColor(colour))
        return text;
    return QString("<font color='%1'>%2</font>").arg(colour, text);
}

} // namespace

WgtNodeTypeSelector::WgtNodeTypeSelector(const bs::FindRerenderTaskConfigResp& config)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtNodeTypeSelector)
{
    Build(config.node_type_list(), config.node_type());
}

WgtNodeTypeSelector::WgtNodeTypeSelector(const bs::FindTaskCloneConfigResp& config)
    : Dialog(Controller::Instance()->GetWidget(), false)
    , ui(new Ui::WgtNodeTypeSelector)
{
    Build(config.node_type_list(), config.node_type());
}

WgtNodeTypeSelector::~WgtNodeTypeSelector()
{
    delete ui;
}

template <class List>
void WgtNodeTypeSelector::Build(const List& nodeTypes, int current)
{
    ui->setupUi(this);
    connect(ui->btnCancel, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnClose, &QToolButton::clicked, this, &QDialog::reject);
    connect(ui->btnOk, &QToolButton::clicked, this, &QDialog::accept);
    // Radio buttons exclude each other by themselves only under one parent; here each sits in its
    // own row widget, so the group is what limits the user to one choice.
    auto* group = new QButtonGroup(this);
    for (const pb::UsableNodeType& entry : nodeTypes) {
        auto* row = new QWidget(ui->widget);
        auto* layout = new QHBoxLayout(row);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* button = new QRadioButton(QString::fromStdString(entry.title()), row);
        button->setChecked(entry.node_type() == current);
        button->setProperty(kNodeType, static_cast<int>(entry.node_type()));
        group->addButton(button);
        auto* label = new QLabel(StatusHtml(entry), row);
        layout->addWidget(button);
        layout->addWidget(label);
        ui->layout->addWidget(row);
    }
}

std::optional<int> WgtNodeTypeSelector::SelectNodeType()
{
    if (exec() != QDialog::Accepted)
        return std::nullopt;
    for (QRadioButton* button : findChildren<QRadioButton*>()) {
        if (button->isChecked())
            return button->property(kNodeType).toInt();
    }
    // Reached when the dialog is accepted with no button checked, for example when the current
    // type is not among those offered.
    return std::nullopt;
}

std::optional<pb::NodeType> WgtNodeTypeSelector::ChooseForRerender(const bs::FindRerenderTaskConfigResp* config)
{
    WgtNodeTypeSelector selector(*config);
    const std::optional<int> chosen = selector.SelectNodeType();
    return chosen ? std::optional(static_cast<pb::NodeType>(*chosen)) : std::nullopt;
}
