#pragma once
// The frame (task-slave) page of a master task. So far it holds the cells of
// its frame table: labels showing a frame job's fields and buttons acting on
// it; the page around them comes with the frame list itself.
#include <QLabel>
#include <QToolButton>
#include <QWidget>

#include <functional>
#include <memory>

#include "Model/TaskSlave.h"
#include "TmplTable.h"

class WgtVendrelTaskSlave : public QWidget
{
    Q_OBJECT

public:
    using Row = std::shared_ptr<Model::TaskSlave>;
    using Table = TmplTable<Row>;

    // A read-only field: transparent for the mouse so that the table gets
    // clicks and hovering.
    class Label : public QLabel, public Table::Cell
    {
    public:
        explicit Label(QWidget* parent = nullptr);
    };

    class FrameNumberLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class StatusLabel : public Label
    {
    public:
        explicit StatusLabel(std::function<QString(pb::TaskSlaveStatus)> statusText, QWidget* parent = nullptr);
        void SetData(const Row& row) override;

    private:
        std::function<QString(pb::TaskSlaveStatus)> statusText;
    };

    class StartTimeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class CompletedTimeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class UseTimeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class RerenderTimeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class VirtualConsumeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    class RealConsumeLabel : public Label
    {
    public:
        using Label::Label;
        void SetData(const Row& row) override;
    };

    // An icon-only action on the row it was last given.
    class Button : public QToolButton, public Table::Cell
    {
    public:
        Button(const QString& icon, QWidget* parent);
        void SetData(const Row& row) override { this->row = row; }

    protected:
        virtual void SlotClicked() = 0;
        // The frame job's and its master's ids, empty without a row.
        QString SlaveId() const;
        std::string MasterId() const;

        Row row;
    };

    class ButtonRerender : public Button
    {
    public:
        explicit ButtonRerender(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonCancel : public Button
    {
    public:
        explicit ButtonCancel(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonDownload : public Button
    {
    public:
        explicit ButtonDownload(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonPreview : public Button
    {
    public:
        explicit ButtonPreview(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };

    class ButtonCopyOrder : public Button
    {
    public:
        explicit ButtonCopyOrder(QWidget* parent = nullptr);

    private:
        void SlotClicked() override;
    };
};
