#include "app/SuggestionWindow.h"

#include "app/MarkedTextDelegate.h"
#include "app/SuggestionModel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace {

QPushButton* button(QWidget* parent, const QString& caption, const char* name)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // For the mouse: the keys are the window's own, and Space never presses a button.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

SuggestionWindow::SuggestionWindow(QWidget* owner) : QWidget(owner, Qt::Tool)
{
    setObjectName(QStringLiteral("SuggestionWindow"));
    setWindowTitle(QStringLiteral("javaslatok"));
    resize(720, 360);

    record_ = new QLabel(this);
    record_->setObjectName(QStringLiteral("Label_javaslat_rekord"));
    record_->setTextFormat(Qt::PlainText);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("Label_javaslat_allapot"));
    status_->setTextFormat(Qt::PlainText);
    weights_ = new QLabel(this);
    weights_->setObjectName(QStringLiteral("Label_javaslat_sulyok"));
    weights_->setTextFormat(Qt::PlainText);
    decision_ = new QLabel(this);
    decision_->setObjectName(QStringLiteral("Label_javaslat_dontes"));
    decision_->setTextFormat(Qt::PlainText);
    // A line of its own, as wide as the window; a longer one never widens it (its tooltip holds it all).
    decision_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    decision_->setMinimumWidth(0);
    decision_->setText(QStringLiteral("1–9: párosítás a sorszámú jelölttel · Ctrl+Z: visszavonás · Esc: bezárás"));
    model_ = new SuggestionModel(this);
    view_ = new QTableView(this);
    view_->setObjectName(QStringLiteral("Grid_javaslatok"));
    view_->setModel(model_);
    view_->setItemDelegate(new MarkedTextDelegate(SuggestionModel::MarkedRole, view_));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view_->installEventFilter(this);
    view_->verticalHeader()->setVisible(true);
    view_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    view_->horizontalHeader()->setStretchLastSection(false);
    // One line a candidate, so that the rows stand evenly under the keys 1 to 9.
    view_->setWordWrap(false);
    pairButton_ = button(this, QStringLiteral("párosítás (Ctrl+Enter)"), "Button_javaslat_parositas");
    noCounterpartButton_ = button(this, QStringLiteral("nincs párja (N)"), "Button_javaslat_nincs_parja");
    laterButton_ = button(this, QStringLiteral("később (S)"), "Button_javaslat_kesobb");
    rejectButton_ = button(this, QStringLiteral("nem pár (Del)"), "Button_javaslat_nem_par");
    connect(pairButton_, &QPushButton::clicked, this, &SuggestionWindow::pairRequested);
    connect(noCounterpartButton_, &QPushButton::clicked, this, &SuggestionWindow::noCounterpartRequested);
    connect(laterButton_, &QPushButton::clicked, this, &SuggestionWindow::laterRequested);
    connect(rejectButton_, &QPushButton::clicked, this, &SuggestionWindow::rejectRequested);

    auto* info = new QHBoxLayout;
    info->addWidget(status_, 1);
    info->addWidget(weights_);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(rejectButton_);
    buttons->addWidget(laterButton_);
    buttons->addWidget(noCounterpartButton_);
    buttons->addWidget(pairButton_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(record_);
    layout->addWidget(view_, 1);
    layout->addLayout(info);
    layout->addWidget(decision_);
    layout->addLayout(buttons);
}

bool SuggestionWindow::isOwnKey(const QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    if (e->matches(QKeySequence::Undo)) return true;
    if (mods == Qt::ControlModifier) return key == Qt::Key_Return || key == Qt::Key_Enter;
    if (mods != Qt::NoModifier) return false;
    return (key >= Qt::Key_1 && key <= Qt::Key_9) || key == Qt::Key_N || key == Qt::Key_S || key == Qt::Key_Delete ||
           key == Qt::Key_Escape;
}

bool SuggestionWindow::event(QEvent* e)
{
    // The window's keys are its own: no shortcut of the main window takes them first.
    if (e->type() == QEvent::ShortcutOverride && isOwnKey(static_cast<QKeyEvent*>(e))) {
        e->accept();
        return true;
    }
    return QWidget::event(e);
}

bool SuggestionWindow::eventFilter(QObject* watched, QEvent* e)
{
    // The list would take digits and letters for a search of its rows.
    if (watched == view_ && (e->type() == QEvent::ShortcutOverride || e->type() == QEvent::KeyPress)) {
        auto* key = static_cast<QKeyEvent*>(e);
        if (isOwnKey(key)) {
            if (e->type() == QEvent::ShortcutOverride)
                e->accept();
            else
                keyPressEvent(key);
            return true;
        }
    }
    return QWidget::eventFilter(watched, e);
}

void SuggestionWindow::keyPressEvent(QKeyEvent* e)
{
    const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
    const int key = e->key();
    // Which decision the key stands for; empty for any other key.
    QString name;
    std::function<void()> decide;
    if (e->matches(QKeySequence::Undo)) {
        name = QStringLiteral("Ctrl+Z");
        decide = [this] { emit undoRequested(); };
    } else if (mods == Qt::NoModifier && key >= Qt::Key_1 && key <= Qt::Key_9) {
        name = QString(QChar(u'1' + (key - Qt::Key_1)));
        decide = [this, row = key - Qt::Key_1] { emit pairRowRequested(row); };
    } else if (mods == Qt::ControlModifier && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
        name = QStringLiteral("Ctrl+Enter");
        decide = [this] { emit pairRequested(); };
    } else if (mods == Qt::NoModifier && key == Qt::Key_N) {
        name = QStringLiteral("N");
        decide = [this] { emit noCounterpartRequested(); };
    } else if (mods == Qt::NoModifier && key == Qt::Key_S) {
        name = QStringLiteral("S");
        decide = [this] { emit laterRequested(); };
    } else if (mods == Qt::NoModifier && key == Qt::Key_Delete) {
        name = QStringLiteral("Delete");
        decide = [this] { emit rejectRequested(); };
    } else if (mods == Qt::NoModifier && key == Qt::Key_Escape) {
        // Esc while a statement runs cancels it before it gets here; work of the window's own
        // it stops here, and only when nothing ran does it close the window.
        e->accept();
        if (escapeCancels_ && escapeCancels_()) return;
        if (e->spontaneous()) close();
        return;
    }
    if (!decide) {
        QWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    // Input the tool held back while it waited on the server is handed on afterwards as a
    // sent event: the key was pressed for the record shown then, so it is dropped.
    if (!e->spontaneous()) {
        emit keyDropped(name);
        return;
    }
    decide();
}

void SuggestionWindow::showRecord(const QString& heading)
{
    record_->setText(heading);
}

void SuggestionWindow::showCandidates(std::vector<MatchCandidate> candidates, bool withType, int select)
{
    showCandidates(std::move(candidates), {}, withType, select);
}

void SuggestionWindow::showCandidates(std::vector<MatchCandidate> candidates,
                                      std::vector<SuggestionExplanation> explained, bool withType, int select)
{
    model_->setCandidates(std::move(candidates), withType, std::move(explained));
    QHeaderView* header = view_->horizontalHeader();
    for (int c = 0; c < model_->columnCount(); ++c)
        header->setSectionResizeMode(c,
                                     c == model_->nameColumn() ? QHeaderView::Stretch : QHeaderView::ResizeToContents);
    if (model_->rowCount() > 0) view_->selectRow(std::min(select, model_->rowCount() - 1));
    const bool any = model_->rowCount() > 0;
    pairButton_->setEnabled(any);
    rejectButton_->setEnabled(any);
}

void SuggestionWindow::showStatus(const QString& status)
{
    status_->setText(status);
}

void SuggestionWindow::showWeights(const QString& weights)
{
    weights_->setText(weights);
}

void SuggestionWindow::showDecision(const QString& text)
{
    decision_->setText(text);
    decision_->setToolTip(text);
}

int SuggestionWindow::selectedRow() const
{
    const QModelIndexList rows = view_->selectionModel()->selectedRows();
    const int row = rows.isEmpty() ? -1 : rows.front().row();
    return row >= 0 && row < int(model_->candidates().size()) ? row : -1;
}

int SuggestionWindow::selectedCode() const
{
    const int row = selectedRow();
    return row < 0 ? 0 : model_->candidates()[size_t(row)].code;
}

void SuggestionWindow::selectRow(int row)
{
    if (row >= 0 && row < model_->rowCount()) view_->selectRow(row);
}
