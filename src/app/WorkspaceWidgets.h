#pragma once

#include "pairing/WorkspaceView.h"

#include <QMetaObject>

class QAbstractButton;
class QLabel;
class QLineEdit;

// A workspace's search boxes, count labels, mode buttons and automatic filter switch.
struct WorkspaceControls {
    QLineEdit* billingBox = nullptr;
    QLineEdit* logisticsBox = nullptr;
    QLabel* billingCount = nullptr; // a missing label shows no count
    QLabel* logisticsCount = nullptr;
    QLabel* mappingCount = nullptr;
    QAbstractButton* unpairedButton = nullptr;
    QAbstractButton* pairedButton = nullptr;
    QAbstractButton* autoFilter = nullptr;
};

// The window's widgets as a workspace sees them.
class WorkspaceWidgets : public WorkspaceView {
public:
    explicit WorkspaceWidgets(const WorkspaceControls& controls) : controls_(controls) {}
    ~WorkspaceWidgets() override;
    WorkspaceWidgets(const WorkspaceWidgets&) = delete;
    WorkspaceWidgets& operator=(const WorkspaceWidgets&) = delete;

    QString searchText(Side side) const override;
    void setSearchText(Side side, const QString& text) override;
    void followSearchTexts(std::function<void(Side side, const QString& text)> changed) override;
    void showCount(List list, int count) override;
    ViewMode viewMode() const override;
    bool autoFilter() const override;

private:
    QLineEdit* box(Side side) const;

    WorkspaceControls controls_;
    QMetaObject::Connection billingBoxChanged_;
    QMetaObject::Connection logisticsBoxChanged_;
};
