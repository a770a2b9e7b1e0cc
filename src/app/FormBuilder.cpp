#include "app/FormBuilder.h"

#include "app/AnchorLayout.h"
#include "app/ClearButtonIcon.h"
#include "app/DBGrid.h"
#include "app/PageControlStyle.h"

#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>

#include <functional>
#include <limits>

void FormBuilder::build(QWidget* client, const QVector<ControlSpec>& controls)
{
    client->resize(kClientSize);
    if (!anchors_) anchors_ = new AnchorLayout(client);
    for (const ControlSpec& entry : controls) {
        QWidget* parent = entry.parent.isEmpty() ? client : widget(entry.parent);
        if (!parent) throw EListError(QStringLiteral("A(z) %1 komponens nem található").arg(entry.parent));
        QWidget* w = create(entry, parent);
        w->setObjectName(entry.name);
        widgets_.insert(entry.name, w);
        if (entry.kind == ControlKind::TabSheet) {
            auto* pages = qobject_cast<QTabWidget*>(parent);
            if (!pages) throw EListError(QStringLiteral("A(z) %1 komponens nem lapvezérlő").arg(entry.parent));
            pages->addTab(w, entry.text);
            pages->setCurrentIndex(0);
            // The page control places its pages; the page starts at its
            // designed client size so that its children anchor to that.
            w->resize(entry.width, entry.height);
            continue;
        }
        w->setGeometry(entry.left, entry.top, entry.width, entry.height);
        if (entry.anchors != kAnchorsLeftTop) anchors_->anchor(w, entry.anchors);
    }
    setTabOrders(controls);
}

QWidget* FormBuilder::widget(const QString& name) const
{
    return widgets_.value(name);
}

QWidget* FormBuilder::create(const ControlSpec& entry, QWidget* parent) const
{
    switch (entry.kind) {
    case ControlKind::Panel: {
        auto* panel = new QFrame(parent);
        panel->setFrameShadow(entry.bevel == Bevel::Lowered ? QFrame::Sunken : QFrame::Raised);
        panel->setFrameShape(entry.bevel == Bevel::None ? QFrame::NoFrame : QFrame::Panel);
        panel->setLineWidth(1);
        panel->setAutoFillBackground(true);
        return panel;
    }
    case ControlKind::GroupBox: return new QGroupBox(entry.text, parent);
    case ControlKind::RadioButton: {
        auto* radio = new QRadioButton(entry.text, parent);
        radio->setAutoExclusive(true); // exclusive among the buttons of one parent
        return radio;
    }
    case ControlKind::PageControl: {
        auto* pages = new QTabWidget(parent);
        pages->setTabPosition(QTabWidget::North);
        pages->setStyle(PageControlStyle::instance());
        return pages;
    }
    case ControlKind::TabSheet: return new QWidget(parent);
    case ControlKind::Label: {
        auto* label = new QLabel(entry.text, parent);
        label->setTextFormat(Qt::PlainText);
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        label->setFocusPolicy(Qt::NoFocus);
        return label;
    }
    case ControlKind::SpeedButton: {
        auto* button = new QToolButton(parent);
        button->setAutoRaise(false);
        button->setToolButtonStyle(Qt::ToolButtonIconOnly);
        button->setIcon(QIcon(clearButtonPixmap()));
        button->setIconSize(QSize(16, 16));
        button->setFocusPolicy(Qt::NoFocus);
        return button;
    }
    case ControlKind::DBGrid: {
        auto* grid = new DBGrid(entry.gridOptions, parent);
        grid->setColumns(entry.columns);
        return grid;
    }
    case ControlKind::Edit: {
        auto* edit = new QLineEdit(entry.text, parent);
        edit->setMaxLength(std::numeric_limits<int>::max());
        return edit;
    }
    case ControlKind::CheckBox: return new QCheckBox(entry.text, parent);
    case ControlKind::Button: {
        auto* button = new QPushButton(entry.text, parent);
        // A button outside the tab order is reached by the mouse or its shortcut.
        if (entry.tabOrder < 0) button->setFocusPolicy(Qt::NoFocus);
        return button;
    }
    }
    throw EListError(QStringLiteral("A(z) %1 komponens fajtája ismeretlen").arg(entry.name));
}

// Within each parent the controls follow their tab order numbers (the pages
// of a page control in page order); a control's children come right after it.
void FormBuilder::setTabOrders(const QVector<ControlSpec>& controls) const
{
    // The inner map sorts by tab order and then by table row. The row keeps the keys distinct, so
    // controls with equal numbers stay in table order and none replaces another.
    QMap<QString, QMap<std::pair<int, int>, QString>> children; // parent -> (order, row) -> name
    for (int row = 0; row < controls.size(); ++row) {
        const ControlSpec& entry = controls[row];
        // A control without a tab order goes after its numbered siblings: rows 0, 1 and 2 with
        // orders 2, -1 and 0 are visited as 2, 0, 1.
        const int order = entry.tabOrder >= 0 ? entry.tabOrder : std::numeric_limits<int>::max();
        children[entry.parent].insert({order, row}, entry.name);
    }
    QVector<QWidget*> sequence;
    // Goes depth first, so a control's whole subtree comes before its next sibling. A widget that
    // takes no focus is left out of the sequence but its children are still visited; otherwise the
    // controls inside a panel would be lost.
    const std::function<void(const QString&)> visit = [&](const QString& parent) {
        for (const QString& name : children.value(parent)) {
            QWidget* w = widget(name);
            if (w->focusPolicy() != Qt::NoFocus) sequence.append(w);
            visit(name);
        }
    };
    // The empty name stands for the client as parent. Each control therefore needs a name that is
    // not empty, or visit() would start again from the top.
    visit(QString());
    // Each call links one pair, so the pairs are set from front to back: a to b, then b to c.
    for (int i = 1; i < sequence.size(); ++i) QWidget::setTabOrder(sequence[i - 1], sequence[i]);
    // The first control in tab order has the focus when the window opens.
    if (!sequence.isEmpty()) sequence.first()->setFocus(Qt::OtherFocusReason);
}
