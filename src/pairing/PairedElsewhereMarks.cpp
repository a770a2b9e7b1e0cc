#include "pairing/PairedElsewhereMarks.h"

#include "db/QueryModel.h"
#include "db/TZQuery.h"

#include <QBrush>
#include <QColor>

namespace {
const QColor kGreyText(128, 128, 128);
const QColor kGreyBackground(230, 230, 230);
} // namespace

PairedElsewhereMarks::PairedElsewhereMarks(TZQuery& list, QueryModel* model) : list_(&list), model_(model)
{
    // A new load shows the list as the database holds it now.
    reset_ = QObject::connect(&list, &TZQuery::aboutToReset, &list, [this] { codes_.clear(); });
    if (!model_) return;
    model_->setRowStyle([this](int row, int role) -> QVariant {
        if (!isMarkedRow(row)) return underneath_ ? underneath_(row, role) : QVariant();
        switch (role) {
        case Qt::ForegroundRole: return QBrush(kGreyText);
        case Qt::BackgroundRole: return QBrush(kGreyBackground);
        case Qt::ToolTipRole: return QStringLiteral("Egy másik kezelő időközben párosította; töltse újra a listát.");
        default: return {};
        }
    });
}

PairedElsewhereMarks::~PairedElsewhereMarks()
{
    // Both callbacks capture this object, so they are taken off before it goes; the list and the
    // model may outlive it.
    QObject::disconnect(reset_);
    if (model_) model_->setRowStyle({});
}

void PairedElsewhereMarks::mark(int code)
{
    if (code == 0 || codes_.contains(code)) return;
    codes_.insert(code);
    changed();
}

void PairedElsewhereMarks::unmark(int code)
{
    if (codes_.remove(code)) changed();
}

bool PairedElsewhereMarks::isMarkedRow(int row) const
{
    if (codes_.isEmpty() || !list_ || !list_->Active() || row < 0 || row >= list_->RecordCount()) return false;
    const int field = list_->fieldIndex(QStringLiteral("kod"));
    // Text that is no number reads as 0, which mark never stores.
    if (field < 0 || list_->isNull(row, field)) return false;
    return codes_.contains(list_->text(row, field).toInt());
}

void PairedElsewhereMarks::changed()
{
    if (model_) model_->rowStylesChanged();
}
