#include "app/GridBinding.h"

#include "app/DBGrid.h"
#include "app/FailureDialog.h"
#include "app/FailureReport.h"
#include "app/InteractionGate.h"
#include "db/QueryModel.h"
#include "db/TZQuery.h"

#include <QAbstractButton>
#include <QKeyEvent>
#include <QMessageBox>
#include <QWheelEvent>

#include <cstdlib>

GridBinding::GridBinding(DBGrid* grid, QueryModel* model, bool editable)
    : QObject(grid), grid_(grid), model_(model), query_(model->query()), editable_(editable)
{
    model_->setEditable(editable);
    // A refused edit ends like any handler's failure.
    connect(model_, &QueryModel::editFailed, this,
            [](std::exception_ptr failure) { FailureReport::guarded([&] { std::rethrow_exception(failure); }); });
    grid_->setModel(model_);
    connect(grid_, &DBGrid::currentRowChanged, this, &GridBinding::gridRowChanged);
    connect(query_, &TZQuery::currentRowChanged, this, &GridBinding::queryRowChanged);
    connect(grid_, &DBGrid::deleteRequested, this, &GridBinding::deleteCurrent);
    grid_->installEventFilter(this);
    if (!editable_) {
        viewport_ = grid_->viewport();
        viewport_->installEventFilter(this);
    }
}

bool GridBinding::confirmDelete(QWidget* parent)
{
    // No refresh and no timer handler runs while the question is open.
    const InteractionGate::Hold hold;
    QMessageBox box(QMessageBox::Question, FailureDialog::applicationTitle(), QStringLiteral("Delete record?"),
                    QMessageBox::Ok | QMessageBox::Cancel, parent);
    // The question and its buttons stay in the words of the grid's own confirmation, whatever
    // Qt's Hungarian catalogue calls them.
    box.button(QMessageBox::Ok)->setText(QStringLiteral("OK"));
    box.button(QMessageBox::Cancel)->setText(QStringLiteral("Cancel"));
    box.setDefaultButton(QMessageBox::Cancel);
    return box.exec() == QMessageBox::Ok;
}

void GridBinding::gridRowChanged(int row)
{
    if (syncing_ || row < 0) return;
    FailureReport::guarded([&] { query_->setRecNo(row); });
    // A row that could not be written keeps the grid on it, with the operator's text.
    if (query_->RecNo() != row) queryRowChanged(query_->RecNo());
}

void GridBinding::queryRowChanged(int row)
{
    if (syncing_) return;
    syncing_ = true;
    const int column = std::max(grid_->currentIndex().column(), 0);
    if (row >= 0 && row < model_->rowCount())
        grid_->setCurrentIndex(model_->index(row, std::min(column, std::max(model_->columnCount() - 1, 0))));
    else
        grid_->setCurrentIndex({});
    syncing_ = false;
}

void GridBinding::deleteCurrent()
{
    if (!query_->Active() || query_->RecNo() < 0) return;
    // The row the operator confirms is the row that goes, or none: anything that
    // reloads the list or moves its rows while the question is open refuses it.
    const int row = query_->RecNo();
    bool moved = false;
    const auto mark = [&moved] { moved = true; };
    const QMetaObject::Connection watches[] = {
        connect(query_, &TZQuery::aboutToReset, this, mark),
        connect(query_, &TZQuery::rowAboutToBeInserted, this, mark),
        connect(query_, &TZQuery::rowAboutToBeRemoved, this, mark),
        connect(query_, &TZQuery::rowChanged, this, mark),
    };
    const bool confirmed = confirmDelete(grid_->window());
    for (const auto& w : watches) disconnect(w);
    if (!confirmed) return;
    if (moved || !query_->Active() || query_->RecNo() != row) {
        FailureReport::report(QStringLiteral("A sor a kérdés közben megváltozott; semmi sem törlődött."));
        return;
    }
    FailureReport::guarded([&] { query_->DeleteCurrent(); });
}

bool GridBinding::wheelMovesRow(const QWheelEvent& event)
{
    const int delta = event.angleDelta().y();
    if (delta == 0) return false;
    wheelRemainder_ += delta;
    const int notches = wheelRemainder_ / QWheelEvent::DefaultDeltasPerStep;
    wheelRemainder_ %= QWheelEvent::DefaultDeltasPerStep;
    // Each notch is one move of the current row, so each raises its own after-scroll.
    for (int i = 0; i < std::abs(notches); ++i) {
        const int current = grid_->currentIndex().row();
        const int next = notches < 0 ? current + 1 : current - 1;
        if (current < 0 || next < 0 || next >= model_->rowCount()) break;
        grid_->setCurrentIndex(model_->index(next, std::max(grid_->currentIndex().column(), 0)));
        if (grid_->currentIndex().row() != next) break;
    }
    return true;
}

bool GridBinding::eventFilter(QObject* watched, QEvent* event)
{
    // Only pointers are compared here: the grid sends events (child removal) while it
    // is being destroyed, when it is no longer a table view to ask anything.
    if (event->type() == QEvent::Wheel && viewport_ && watched == viewport_)
        return wheelMovesRow(*static_cast<QWheelEvent*>(event));
    // Keys typed into an open cell editor go to the editor, not to the grid.
    if (watched == grid_ && editable_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Insert && key->modifiers() == Qt::NoModifier) {
            FailureReport::guarded([&] { query_->Insert(); });
            return true;
        }
        if (key->key() == Qt::Key_Escape &&
            (query_->state() == TZQuery::State::Insert || query_->state() == TZQuery::State::Edit)) {
            query_->Cancel();
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}
