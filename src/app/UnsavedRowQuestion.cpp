/*
 * Shows two modal message boxes about a mapping row: a question whose answer keeps or drops the
 * row, and a notice that a kept row turned out to be stored already. The wording comes from
 * separate text functions, and each box holds the InteractionGate from before it is built until it
 * has closed.
 */
#include "app/UnsavedRowQuestion.h"

#include "app/FailureDialog.h"
#include "app/InteractionGate.h"

#include <QAbstractButton>
#include <QMessageBox>

namespace UnsavedRowQuestion {

QString text(const QString& failure)
{
    return QStringLiteral("A párosító táblában módosított sor nem menthető:\n%1\n\n"
                          "Megtartja a sort javításra? Akkor a most induló művelet elmarad.\n"
                          "Ha elveti, a sor módosítása elvész, és a művelet folytatódik.")
        .arg(FailureDialog::displayText(failure));
}

bool keep(QWidget* parent, const QString& failure)
{
    // No refresh and no timer handler runs while the question is open.
    const InteractionGate::Hold hold;
    QMessageBox box(QMessageBox::Warning, FailureDialog::applicationTitle(), text(failure),
                    QMessageBox::Yes | QMessageBox::No, parent);
    // The standard buttons keep their result codes under the new captions, so exec() still answers
    // Yes or No.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Megtartom"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Elvetem"));
    box.setDefaultButton(QMessageBox::Yes);
    box.setEscapeButton(QMessageBox::Yes);
    // Only the No button drops the row. Escape and closing the window count as Yes through the
    // escape button, so edits are lost by an explicit choice alone.
    return box.exec() != QMessageBox::No;
}

QString storedText()
{
    return QStringLiteral("A megtartott sor már a párosító táblában van: a kapcsolat megszakadása előtti mentése "
                          "mégis beíródott, ezért nem került be még egyszer.");
}

void tellStored(QWidget* parent)
{
    const InteractionGate::Hold hold;
    QMessageBox box(QMessageBox::Information, FailureDialog::applicationTitle(), storedText(), QMessageBox::Ok, parent);
    box.exec();
}

} // namespace UnsavedRowQuestion
