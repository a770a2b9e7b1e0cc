#include "app/YesNoQuestion.h"

#include "app/FailureDialog.h"
#include "app/InteractionGate.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace YesNoQuestion {

bool ask(QWidget* parent, const QString& question)
{
    // No refresh and no timer handler runs while the question is open.
    const InteractionGate::Hold hold;
    QMessageBox box(QMessageBox::Question, FailureDialog::applicationTitle(), question,
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.button(QMessageBox::Yes)->setText(QStringLiteral("&Igen"));
    box.button(QMessageBox::No)->setText(QStringLiteral("&Nem"));
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

} // namespace YesNoQuestion
