#pragma once

#include "app/AnchorLayout.h"
#include "app/ControlSpec.h"
#include "db/Errors.h"

#include <QHash>
#include <QPointer>
#include <QString>
#include <QVector>
#include <QWidget>

// Creates the window's controls from the layout tables inside a client
// widget, keeps them by component name and anchors them to their parents.
class FormBuilder {
public:
    // Resizes client to the designed client area and builds the controls
    // (parents before children) into it.
    void build(QWidget* client, const QVector<ControlSpec>& controls = mainWindowControls());

    // nullptr when no control has this name.
    QWidget* widget(const QString& name) const;

    // The control of this name as T; EListError when missing or of another kind.
    template <class T>
    T* get(const QString& name) const
    {
        QWidget* w = widget(name);
        if (!w) throw EListError(QStringLiteral("A(z) %1 komponens nem található").arg(name));
        T* typed = qobject_cast<T*>(w);
        if (!typed)
            throw EListError(QStringLiteral("A(z) %1 komponens %2 típusú")
                                 .arg(name, QString::fromLatin1(w->metaObject()->className())));
        return typed;
    }

    AnchorLayout* anchorLayout() const { return anchors_; }

private:
    QWidget* create(const ControlSpec& entry, QWidget* parent) const;
    void setTabOrders(const QVector<ControlSpec>& controls) const;

    QHash<QString, QPointer<QWidget>> widgets_;
    QPointer<AnchorLayout> anchors_;
};
