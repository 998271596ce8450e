/*
 * Shows the total, the page size and the current page, and lets the user move between pages. The
 * state is one Data value, clamped when set from outside. The buttons and the jump field go
 * through GoTo, the size box through SetPageSize; both change the state, call Refresh and only
 * then emit SglChanged, so a listener reads the new values with GetData. SetData refreshes without
 * a signal, so a listener may call it to store new totals.
 */
#include "Utils/Pager.h"
#include "StyledBackground.h"

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include <algorithm>

#include "Utils/ComboBox.h"

namespace {
QToolButton* MakeButton(QWidget* parent, const char* name, const QString& text, const QString& tip)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setText(text);
    button->setToolTip(tip);
    button->setFixedSize(24, 24);
    button->setIconSize(QSize(16, 16));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}
} // namespace

Pager::Pager(QWidget* parent)
    : QWidget(parent)
{
    wgtBackground = AddStyledBackground(this);

    auto* row = new QHBoxLayout(wgtBackground);
    row->setContentsMargins(10, 0, 10, 0);
    row->setSpacing(6);
    labTotal = new QLabel(wgtBackground);
    labTotal->setObjectName("labTotal");
    cbPageSize = new ComboBox(wgtBackground);
    cbPageSize->setObjectName("cbPageSize");
    for (int size : {10, 20, 50, 100})
        cbPageSize->addItem(QStringLiteral("%1条/页").arg(size), size);
    cbPageSize->setFixedHeight(24);
    btnFirst = MakeButton(wgtBackground, "btnFirst", QStringLiteral("«"), QStringLiteral("首页"));
    // btnLast goes to the previous page; the final page belongs to btnFinally.
    btnLast = MakeButton(wgtBackground, "btnLast", QStringLiteral("‹"), QStringLiteral("上一页"));
    labPage = new QLabel(wgtBackground);
    labPage->setObjectName("labPage");
    labPage->setAlignment(Qt::AlignCenter);
    labPage->setMinimumWidth(50);
    btnNext = MakeButton(wgtBackground, "btnNext", QStringLiteral("›"), QStringLiteral("下一页"));
    btnFinally = MakeButton(wgtBackground, "btnFinally", QStringLiteral("»"), QStringLiteral("尾页"));
    labJumpText = new QLabel(QStringLiteral("跳至"), wgtBackground);
    labJumpText->setObjectName("labJumpText");
    labJumpText->setFixedHeight(24);
    leJumpPage = new QLineEdit(wgtBackground);
    leJumpPage->setObjectName("leJumpPage");
    leJumpPage->setFixedSize(40, 24);
    leJumpPage->setValidator(new QIntValidator(1, 1000000, leJumpPage));
    btnJumpPage = new QToolButton(wgtBackground);
    btnJumpPage->setObjectName("btnJumpPage");
    btnJumpPage->setText(QStringLiteral("跳转"));
    btnJumpPage->setFixedHeight(24);

    row->addStretch();
    row->addWidget(labTotal);
    row->addWidget(cbPageSize);
    row->addWidget(btnFirst);
    row->addWidget(btnLast);
    row->addWidget(labPage);
    row->addWidget(btnNext);
    row->addWidget(btnFinally);
    row->addWidget(labJumpText);
    row->addWidget(leJumpPage);
    row->addWidget(btnJumpPage);

    connect(btnFirst, &QToolButton::clicked, this, [this] { GoTo(1); });
    connect(btnLast, &QToolButton::clicked, this, [this] { GoTo(data.currentPage - 1); });
    connect(btnNext, &QToolButton::clicked, this, [this] { GoTo(data.currentPage + 1); });
    connect(btnFinally, &QToolButton::clicked, this, [this] { GoTo(data.pageCount); });
    auto jump = [this] {
        bool ok = false;
        // The button can be clicked on an empty field, where toInt fails and the page stays.
        // Numbers past the end are clamped by GoTo.
        const int page = leJumpPage->text().toInt(&ok);
        if (ok)
            GoTo(page);
        leJumpPage->clear();
    };
    connect(btnJumpPage, &QToolButton::clicked, this, jump);
    connect(leJumpPage, &QLineEdit::returnPressed, this, jump);
    // `activated` comes only from the user's choice. Refresh sets the index from code, and with
    // currentIndexChanged that would run SetPageSize as well.
    connect(cbPageSize, qOverload<int>(&QComboBox::activated), this,
            [this](int index) { SetPageSize(cbPageSize->itemData(index).toInt()); });
    Refresh();
}

Pager::~Pager() = default;

// Makes the values fit for use: at least one page and one entry per page, even for an empty list.
// The page count is raised first because std::clamp needs its upper bound to be no less than 1.
// pageCount is taken as given, not worked out from totalCount.
Pager::Data Pager::Clamped(Data value)
{
    value.pageSize = std::max(1, value.pageSize);
    value.totalCount = std::max(0, value.totalCount);
    value.pageCount = std::max(1, value.pageCount);
    value.currentPage = std::clamp(value.currentPage, 1, value.pageCount);
    return value;
}

void Pager::SetData(const Data& value)
{
    data = Clamped(value);
    Refresh();
}

Pager::Data Pager::GetData() const
{
    return data;
}

void Pager::ShowSimple()
{
    labTotal->hide();
    cbPageSize->hide();
    labJumpText->hide();
    leJumpPage->hide();
    btnJumpPage->hide();
}

void Pager::GoTo(int page)
{
    const int target = std::clamp(page, 1, data.pageCount);
    // A target equal to the current page, also after clamping, emits nothing: "next" on the last
    // page causes no reload.
    if (target == data.currentPage)
        return;
    data.currentPage = target;
    Refresh();
    emit SglChanged();
}

void Pager::SetPageSize(int size)
{
    size = std::max(1, size);
    if (size == data.pageSize)
        return;
    data.pageSize = size;
    // Rounds up without adding size to the total, which could overflow: 41 entries by 20 give 40 /
    // 20 + 1 = 3 pages, 40 entries give 39 / 20 + 1 = 2. An empty list still has one page.
    data.pageCount = data.totalCount > 0 ? (data.totalCount - 1) / size + 1 : 1;
    // The old page number would point at other entries under the new size, so the view starts
    // over.
    data.currentPage = 1;
    Refresh();
    emit SglChanged();
}

void Pager::Refresh()
{
    labTotal->setText(QStringLiteral("共%1条").arg(data.totalCount));
    labPage->setText(QStringLiteral("%1/%2").arg(data.currentPage).arg(data.pageCount));
    btnFirst->setEnabled(data.currentPage > 1);
    btnLast->setEnabled(data.currentPage > 1);
    btnNext->setEnabled(data.currentPage < data.pageCount);
    btnFinally->setEnabled(data.currentPage < data.pageCount);
    const int sizeIndex = cbPageSize->findData(data.pageSize);
    // A size set from code that is not among the choices, such as 30, is appended once; later
    // calls find it by its data.
    if (sizeIndex < 0)
        cbPageSize->addItem(QStringLiteral("%1条/页").arg(data.pageSize), data.pageSize);
    cbPageSize->setCurrentIndex(cbPageSize->findData(data.pageSize));
}
