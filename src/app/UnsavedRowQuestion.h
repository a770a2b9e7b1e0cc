#pragma once

#include <QString>

class QWidget;

// Asked when a row typed into a mapping grid cannot be written before the
// program closes the list: keep it for correction (what was about to happen
// does not) or drop it (it goes ahead). Keeping is the default answer.
namespace UnsavedRowQuestion {

QString text(const QString& failure);
bool keep(QWidget* parent, const QString& failure);
// A kept new row whose earlier write got no answer was found stored and not sent again.
QString storedText();
void tellStored(QWidget* parent);

} // namespace UnsavedRowQuestion
