#include "pairing/Workspace.h"

#include "db/Errors.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/CommitCheck.h"
#include "pairing/OperatorReport.h"
#include "pairing/PairingConflict.h"
#include "pairing/PairingEvents.h"
#include "pairing/PairingUndo.h"
#include "pairing/QueryTemplates.h"

namespace {
constexpr int kEnter = 13;

void setUp(TZQuery& q, const QString& name, const QStringList& sql, const std::vector<FieldDef>& fields,
           TZConnection* connection)
{
    q.setObjectName(name);
    q.SQL = sql;
    q.setFieldDefs(fields);
    q.setConnection(connection);
}
} // namespace

Workspace::Workspace(const WorkspaceSpec& design, WorkspaceParts parts, std::unique_ptr<WorkspaceView> view,
                     PairingHistory* history)
    : design_(design), parts_(parts), view_(std::move(view)), history_(history),
      billingMarks_(std::make_unique<PairedElsewhereMarks>(*parts_.billing, parts_.billingModel)),
      logisticsMarks_(std::make_unique<PairedElsewhereMarks>(*parts_.logistics, parts_.logisticsModel))
{
    bindQueryEvents();
    followSearchBoxes();
    if (parts_.events)
        events_ = QObject::connect(parts_.events, &PairingEvents::happened, parts_.events,
                                   [this](const PairingEvent& e) { pairingHappened(e); });
}

Workspace::~Workspace()
{
    QObject::disconnect(events_);
}

void Workspace::followSearchBoxes()
{
    billingSearch_ = view_->searchText(Side::Billing);
    logisticsSearch_ = view_->searchText(Side::Logistics);
    view_->followSearchTexts(
        [this](Side side, const QString& text) { (side == Side::Billing ? billingSearch_ : logisticsSearch_) = text; });
}

void Workspace::bindQueryEvents()
{
    TZQuery& billing = *parts_.billing;
    TZQuery& logistics = *parts_.logistics;
    TZQuery& mapping = *parts_.mapping;
    billing.BeforeOpen = [this](TZQuery&) { billingBeforeOpen(); };
    billing.AfterOpen = [this](TZQuery&) { billingAfterOpen(); };
    logistics.BeforeOpen = [this](TZQuery&) { logisticsBeforeOpen(); };
    logistics.AfterOpen = [this](TZQuery&) { logisticsAfterOpen(); };
    logistics.AfterScroll = [this](TZQuery&) { logisticsAfterScroll(); };
    mapping.BeforeOpen = [this](TZQuery&) { mappingBeforeOpen(); };
    mapping.AfterOpen = [this](TZQuery&) { mappingAfterOpen(); };
}

void Workspace::pairingHappened(const PairingEvent& event)
{
    if (event.workspace != design_.kind) return;
    if (event.action == PairingEvent::Action::Unpair) {
        billingMarks_->unmark(event.billingCode);
        logisticsMarks_->unmark(event.logisticsCode);
        return;
    }
    // This window's own pairing reloads its lists; the marks are for the others' work.
    if (event.own) return;
    billingMarks_->mark(event.billingCode);
    logisticsMarks_->mark(event.logisticsCode);
}

void Workspace::setUpQueries(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping,
                             TZConnection* connection)
{
    setUp(billing, design.billing.query, design.billing.makeTemplate(), design.billing.fields, connection);
    setUp(logistics, design.logistics.query, design.logistics.makeTemplate(), design.logistics.fields, connection);
    setUp(mapping, design.mapping.query, design.mapping.makeTemplate(), design.mapping.fields, connection);
}

QString Workspace::nameFilterLine(const QString& nameColumn)
{
    return QStringLiteral("    AND (UPPER(%1) LIKE UPPER(:pattern))").arg(nameColumn);
}

void Workspace::writeNameFilter(TZQuery& q, const QString& nameColumn, const QString& text)
{
    q.setLine(templates::kSourceFilterSlot, nameFilterLine(nameColumn));
    // A character shown for a stored byte without one (U+FFFD, as a name copied from a grid
    // may hold) stands for any one character.
    QString pattern = text;
    pattern.replace(QChar::ReplacementCharacter, u'_');
    q.setParam(QStringLiteral("pattern"), pattern + u'%');
}

void Workspace::reload(TZQuery& q)
{
    q.Close();
    q.Open();
}

void Workspace::billingBeforeOpen()
{
    writeNameFilter(*parts_.billing, design_.billing.nameColumn, billingSearch_);
}

void Workspace::logisticsBeforeOpen()
{
    writeNameFilter(*parts_.logistics, design_.logistics.nameColumn, logisticsSearch_);
}

void Workspace::mappingBeforeOpen()
{
    TZQuery& q = *parts_.mapping;
    q.setLine(templates::kMappingFilterSlot, design_.mapping.condition(viewMode()));
}

ViewMode Workspace::viewMode() const
{
    return view_->viewMode();
}

void Workspace::billingAfterOpen()
{
    view_->showCount(WorkspaceView::List::Billing, parts_.billing->RecordCount());
}
void Workspace::logisticsAfterOpen()
{
    view_->showCount(WorkspaceView::List::Logistics, parts_.logistics->RecordCount());
}
void Workspace::mappingAfterOpen()
{
    view_->showCount(WorkspaceView::List::Mapping, parts_.mapping->RecordCount());
}

void Workspace::billingKeyPress(int key)
{
    if (key == kEnter) reload(*parts_.billing);
}

void Workspace::logisticsKeyPress(int key)
{
    if (key != kEnter) return;
    reload(*parts_.logistics);
    view_->setSearchText(Side::Billing, logisticsSearch_);
    reload(*parts_.billing);
}

void Workspace::clearClick()
{
    view_->setSearchText(Side::Logistics, QString());
    view_->setSearchText(Side::Billing, QString());
    reload(*parts_.billing);
    reload(*parts_.logistics);
}

void Workspace::logisticsDoubleClick()
{
    if (!design_.doubleClickSearch) return;
    view_->setSearchText(Side::Logistics, parts_.logistics->FieldAsString(QStringLiteral("nev")));
    reload(*parts_.logistics);
    view_->setSearchText(Side::Billing, logisticsSearch_);
    reload(*parts_.billing);
}

void Workspace::logisticsAfterScroll()
{
    if (!view_->autoFilter()) return;
    view_->setSearchText(Side::Billing, parts_.logistics->FieldAsString(QStringLiteral("nev")));
    reload(*parts_.billing);
}

void Workspace::pairClick()
{
    const int code3 = parts_.billing->FieldAsInteger(QStringLiteral("kod"));
    const int code4 = parts_.logistics->FieldAsInteger(QStringLiteral("kod"));
    publish(pairingAction().run());
    if (Paired) Paired(code3, code4);
}

void Workspace::pairWithCounterpart(Side counterpartSide, int counterpartCode)
{
    const int code3 =
        counterpartSide == Side::Billing ? counterpartCode : parts_.billing->FieldAsInteger(QStringLiteral("kod"));
    const int code4 =
        counterpartSide == Side::Logistics ? counterpartCode : parts_.logistics->FieldAsInteger(QStringLiteral("kod"));
    publish(pairingAction().runWithCounterpart(counterpartSide, counterpartCode));
    if (Paired) Paired(code3, code4);
}

void Workspace::publish(const std::vector<PairingEvent>& events)
{
    if (parts_.events)
        for (const PairingEvent& e : events) parts_.events->publish(e);
}

PairingAction Workspace::pairingAction() const
{
    PairingAction action(design_, *parts_.billing, *parts_.logistics, *parts_.mapping);
    action.setHistory(history_);
    return action;
}

void Workspace::undo(const PairingStep& step, PairingJournal& journal)
{
    TZQuery& mapping = *parts_.mapping;
    // The view is closed and read again below: a row typed into it is written first, or
    // kept on the operator's word, and then nothing is undone.
    mapping.CheckBrowseMode();
    mapping.Close();
    mapping.PingServerAndReconnect();
    TZConnection& connection = *mapping.Connection();
    std::vector<PairingEvent> events;
    bool storedUnanswered = false;
    try {
        try {
            events = PairingUndo::run(connection, design_, step, journal);
        } catch (const EUnansweredCommit<std::vector<PairingEvent>>& lost) {
            // The session went away while the COMMIT waited for its answer: the new session
            // tells whether the undo was carried out. The step stays in the history unless it was.
            switch (commitcheck::afterLoss(mapping, design_, step, commitcheck::Direction::Undo, &journal)) {
            case commitcheck::Verdict::Stored:
                events = lost.work;
                storedUnanswered = true;
                break;
            case commitcheck::Verdict::NotStored: throw;
            case commitcheck::Verdict::Unknown:
                throw EZSQLException(commitcheck::unknownMessage(QStringLiteral("visszavonás")), lost.sqlState());
            }
        }
    } catch (const Exception& e) {
        // Rolled back: the view shows the rows as stored, when the session still works.
        reopenAfterFailure(mapping);
        rethrowForOperator(e, QStringLiteral("visszavonás"));
    }
    publish(events);
    reloadAll();
    if (storedUnanswered) OperatorReport::tell(commitcheck::storedMessage(QStringLiteral("visszavonás")));
}

void Workspace::reloadAll()
{
    reload(*parts_.mapping);
    parts_.billing->Close();
    parts_.logistics->Close();
    parts_.billing->Open();
    parts_.logistics->Open();
}
