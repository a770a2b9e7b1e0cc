/*
 * Lays out the suggestion window and shows what it is given; it stores no pair and looks nothing
 * up itself. The owner fills it through the show methods, and the operator's wishes go back as
 * signals. The receiver then asks selectedCode() which candidate is meant, so the selection in the
 * table is the state both directions share.
 */
#include "app/SuggestionWindow.h"

#include "app/SuggestionModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

SuggestionWindow::SuggestionWindow(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("SuggestionWindow"));
    setWindowTitle(QStringLiteral("javaslatok"));
    resize(560, 320);

    record_ = new QLabel(this);
    record_->setObjectName(QStringLiteral("Label_javaslat_rekord"));
    // Record names are data: characters such as < or & must appear as they are and not be taken
    // for rich text.
    record_->setTextFormat(Qt::PlainText);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label_javaslat_allapot"));
    status_->setTextFormat(Qt::PlainText);
    weights_ = new QLabel(this);
    weights_->setObjectName(QStringLiteral("Label_javaslat_sulyok"));
    weights_->setTextFormat(Qt::PlainText);
    model_ = new SuggestionModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Grid_javaslatok"));
    view_->setModel(model_);
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->verticalHeader()->setVisible(false);
    view_->horizontalHeader()->setStretchLastSection(true);
    pairButton_ = new QPushButton(QStringLiteral("párosítás"), this);
    pairButton_->setObjectName(QStringLiteral("Button_javaslat_parositas"));
    connect(pairButton_, &QPushButton::clicked, this, &SuggestionWindow::pairRequested);

    auto* bottom = new QHBoxLayout;
    bottom->addWidget(status_, 1);
    bottom->addWidget(weights_);
    bottom->addWidget(pairButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(record_);
    layout->addWidget(view_, 1);
    layout->addLayout(bottom);
}

// Receives the keys that the focused child, such as the table, leaves unhandled. Delete counts
// without modifiers; other combinations go on to the base class.
void SuggestionWindow::keyPressEvent(QKeyEvent* e)
{
    if (e->matches(QKeySequence::Undo)) {
        e->accept();
        emit undoRequested();
        return;
    }
    if (e->key() == Qt::Key_Delete && e->modifiers() == Qt::NoModifier) {
        e->accept();
        emit rejectRequested();
        return;
    }
    QWidget::keyPressEvent(e);
}

void SuggestionWindow::showRecord(const QString& heading)
{
    record_->setText(heading);
}

void SuggestionWindow::showCandidates(std::vector<MatchCandidate> candidates, bool withType, int select)
{
    model_->setCandidates(std::move(candidates), withType);
    view_->resizeColumnToContents(0);
    view_->resizeColumnToContents(1);
    // The model reset has cleared the selection, so a row is selected anew. The bound covers a
    // shorter list: asked for row 4 with 3 candidates, it selects row 2.
    if (model_->rowCount() > 0) view_->selectRow(std::min(select, model_->rowCount() - 1));
    // With no candidates there is nothing to pair, so the button is off.
    pairButton_->setEnabled(model_->rowCount() > 0);
}

void SuggestionWindow::showStatus(const QString& status)
{
    status_->setText(status);
}

void SuggestionWindow::showWeights(const QString& weights)
{
    weights_->setText(weights);
}

int SuggestionWindow::selectedCode() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.front().row();
    // Having no selected row is turned into -1 above and ends here as 0, the value callers test
    // before pairing or rejecting.
    if (row < 0 || row >= int(model_->candidates().size())) return 0;
    return model_->candidates()[size_t(row)].code;
}
