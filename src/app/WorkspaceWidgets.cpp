/*
 * Adapts a set of window widgets to the WorkspaceView interface, so a workspace can read and set
 * its search texts, show counts and ask for the view mode without knowing the widgets. State is
 * read from the widgets at each call; the only things kept here besides the pointers are the two
 * signal connections of the search boxes.
 */
#include "app/WorkspaceWidgets.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <algorithm>

// The connections have the line edits as their context, so they would outlive this object and go
// on calling a callback whose owner may be gone.
WorkspaceWidgets::~WorkspaceWidgets()
{
    QObject::disconnect(billingBoxChanged_);
    QObject::disconnect(logisticsBoxChanged_);
}

QLineEdit* WorkspaceWidgets::box(Side side) const
{
    return side == Side::Billing ? controls_.billingBox : controls_.logisticsBox;
}

QString WorkspaceWidgets::searchText(Side side) const
{
    return box(side)->text();
}

void WorkspaceWidgets::setSearchText(Side side, const QString& text)
{
    // QLineEdit emits textChanged when the text really changes, so a follower hears of texts set
    // here as well as typed ones.
    box(side)->setText(text);
}

void WorkspaceWidgets::followSearchTexts(std::function<void(Side side, const QString& text)> changed)
{
    // One follower at a time: a second call replaces the first callback. On the first call the
    // connections are still empty, and disconnecting them does nothing.
    QObject::disconnect(billingBoxChanged_);
    QObject::disconnect(logisticsBoxChanged_);
    billingBoxChanged_ = QObject::connect(controls_.billingBox, &QLineEdit::textChanged, controls_.billingBox,
                                          [changed](const QString& text) { changed(Side::Billing, text); });
    logisticsBoxChanged_ = QObject::connect(controls_.logisticsBox, &QLineEdit::textChanged, controls_.logisticsBox,
                                            [changed](const QString& text) { changed(Side::Logistics, text); });
}

void WorkspaceWidgets::showCount(List list, int count)
{
    QLabel* label = list == List::Billing     ? controls_.billingCount
                    : list == List::Logistics ? controls_.logisticsCount
                                              : controls_.mappingCount;
    if (!label) return;
    label->setText(QString::number(count));
    // The label grows with its text, so a long count is never clipped.
    label->resize(std::max(label->width(), label->sizeHint().width()), label->height());
}

ViewMode WorkspaceWidgets::viewMode() const
{
    // No button checked shows every row, as "all" does.
    if (controls_.pairedButton->isChecked()) return ViewMode::Paired;
    // Paired was tested first, so it would win if both buttons were checked.
    if (controls_.unpairedButton->isChecked()) return ViewMode::Unpaired;
    return ViewMode::All;
}

bool WorkspaceWidgets::autoFilter() const
{
    return controls_.autoFilter->isChecked();
}
