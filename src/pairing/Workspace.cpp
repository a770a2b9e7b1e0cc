#include "pairing/Workspace.h"

#include "db/Errors.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"
#include "pairing/DecisionEvents.h"
#include "pairing/DecisionMarks.h"
#include "pairing/DecisionWrite.h"
#include "pairing/MappingWrite.h"
#include "pairing/NotPairWrite.h"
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
      logisticsMarks_(std::make_unique<PairedElsewhereMarks>(*parts_.logistics, parts_.logisticsModel)),
      decisions_(std::make_unique<DecisionMarks>(design.kind, *parts_.billing, parts_.billingModel, *parts_.logistics,
                                                 parts_.logisticsModel))
{
    bindQueryEvents();
    followSearchBoxes();
    // A record paired elsewhere shows the grey; any other decided record its decision's look.
    billingMarks_->setUnderneath(
        [marks = decisions_.get()](int row, int role) { return marks->rowStyle(Side::Billing, row, role); });
    logisticsMarks_->setUnderneath(
        [marks = decisions_.get()](int row, int role) { return marks->rowStyle(Side::Logistics, row, role); });
    if (parts_.events)
        events_ = QObject::connect(parts_.events, &PairingEvents::happened, parts_.events,
                                   [this](const PairingEvent& e) { pairingHappened(e); });
    if (parts_.decisionEvents)
        decisionEvents_ = QObject::connect(parts_.decisionEvents, &DecisionEvents::happened, decisions_.get(),
                                           [this](const DecisionEvent& e) { decisions_->apply(e); });
    if (parts_.decisionEvents)
        notPairEvents_ = QObject::connect(parts_.decisionEvents, &DecisionEvents::notPairHappened, decisions_.get(),
                                          [this](const NotPairEvent& e) { decisions_->apply(e); });
}

Workspace::~Workspace()
{
    QObject::disconnect(events_);
    QObject::disconnect(decisionEvents_);
    QObject::disconnect(notPairEvents_);
}

void Workspace::followDecisions()
{
    if (TZConnection* c = parts_.billing->Connection(); c && c->Connected()) decisions_->follow(*c);
}

void Workspace::decide(Side side, int code, DecisionKind kind)
{
    MappingWrite write(*parts_.billing, *parts_.logistics, *parts_.mapping, parts_.events, history_);
    write.setDecisionEvents(parts_.decisionEvents);
    write.settle();
    TZConnection& session = write.session();
    if (!decisions_->available(session)) {
        write.readViewLater();
        throw Exception(DecisionWrite::noTableText());
    }
    DecisionWrite change(design_, side, code, kind);
    write.finish(change);
}

bool Workspace::rejectCandidate(Side side, int code, int candidate)
{
    const NotPair pair{design_.kind, side == Side::Billing ? code : candidate, side == Side::Billing ? candidate : code,
                       side};
    MappingWrite write(*parts_.billing, *parts_.logistics, *parts_.mapping, parts_.events, history_);
    write.setDecisionEvents(parts_.decisionEvents);
    write.settle();
    TZConnection& session = write.session();
    if (!decisions_->notPairsAvailable(session)) {
        decisions_->keepUnstored(pair);
        // The server has just been checked: the view is read again at once.
        MappingWrite::reopenView(*parts_.mapping, false);
        return false;
    }
    NotPairWrite change(pair);
    write.finish(change);
    // Stored already by another operator: this window may not have heard of it yet.
    if (!change.added()) decisions_->apply({NotPairEvent::Action::Add, pair, false});
    return true;
}

bool Workspace::isNotPair(Side side, int code, int candidate) const
{
    return decisions_->isNotPair(side, code, candidate);
}

int Workspace::notPairCount(Side side, int code) const
{
    return decisions_->notPairCount(side, code);
}

RefusedCandidates Workspace::refusedCandidates(Side side) const
{
    const DecisionMarks* marks = decisions_.get();
    return {[marks, side](int code, int candidate) { return marks->isNotPair(side, code, candidate); },
            [marks, side](int code) { return marks->notPairCount(side, code); }};
}

RefusedCandidates Workspace::refusedCandidatesNow(Side side) const
{
    return decisions_->refusedNow(side);
}

QMetaObject::Connection Workspace::whenNotPairChanged(QObject* context, std::function<void(const NotPairEvent&)> f)
{
    return QObject::connect(decisions_.get(), &DecisionMarks::notPairChanged, context, std::move(f));
}

QMetaObject::Connection Workspace::whenDecisionsReread(QObject* context, std::function<void()> f)
{
    return QObject::connect(decisions_.get(), &DecisionMarks::reread, context, std::move(f));
}

std::optional<DecisionKind> Workspace::decisionOf(Side side, int code) const
{
    return decisions_->of(side, code);
}

QMetaObject::Connection Workspace::whenDecisionChanged(QObject* context, std::function<void(const DecisionEvent&)> f)
{
    return QObject::connect(decisions_.get(), &DecisionMarks::changed, context, std::move(f));
}

void Workspace::followSearchBoxes()
{
    // The texts already in the boxes are taken once; the callback then keeps both copies in step,
    // and the BeforeOpen handlers filter by these copies.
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
    // Only the logistics list has a scroll handler, because automatic filtering runs one way, from
    // the logistics row to the billing list.
    logistics.AfterScroll = [this](TZQuery&) { logisticsAfterScroll(); };
    mapping.BeforeOpen = [this](TZQuery&) { mappingBeforeOpen(); };
    mapping.AfterOpen = [this](TZQuery&) { mappingAfterOpen(); };
}

void Workspace::pairingHappened(const PairingEvent& event)
{
    if (event.workspace != design_.kind) return;
    // Tested before event.own, so an undo made in this window takes the grey away as well.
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
    // The column name goes into the SQL text, the search text only into the parameter. "Kov" is
    // bound as "Kov%" and finds names beginning with it in either case; an empty text gives "%",
    // which lets through every name that is not null.
    q.setLine(templates::kSourceFilterSlot, nameFilterLine(nameColumn));
    // A character shown for a stored byte without one (U+FFFD, as a name copied from a grid
    // may hold) stands for any one character.
    QString pattern = text;
    pattern.replace(QChar::ReplacementCharacter, u'_');
    q.setParam(QStringLiteral("pattern"), pattern + u'%');
}

// Closing and opening again makes the BeforeOpen handler write the filter anew, so a changed
// search text or view mode takes effect here and not before.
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
    // The mode is asked for at each opening, so this slot line follows the view's buttons without
    // a stored copy.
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
    followDecisions();
}
void Workspace::logisticsAfterOpen()
{
    view_->showCount(WorkspaceView::List::Logistics, parts_.logistics->RecordCount());
    followDecisions();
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
    // Setting the box also updates billingSearch_ through the callback from followSearchBoxes(),
    // so it has to come before the billing reload.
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
    // The name is read from the current row before the reload replaces the rows. The callback has
    // put it into logisticsSearch_ by the time the billing box is filled from there.
    view_->setSearchText(Side::Logistics, parts_.logistics->FieldAsString(QStringLiteral("nev")));
    reload(*parts_.logistics);
    view_->setSearchText(Side::Billing, logisticsSearch_);
    reload(*parts_.billing);
}

void Workspace::logisticsAfterScroll()
{
    if (!view_->autoFilter()) return;
    // The logistics name becomes a prefix filter, so the billing list shows the names that begin
    // with it. Each scroll event costs one billing query while automatic filtering is on.
    view_->setSearchText(Side::Billing, parts_.logistics->FieldAsString(QStringLiteral("nev")));
    reload(*parts_.billing);
}

void Workspace::pairClick()
{
    pairingAction().run();
}

void Workspace::pairWithCounterpart(Side counterpartSide, int counterpartCode)
{
    pairingAction().runWithCounterpart(counterpartSide, counterpartCode);
}

PairingAction Workspace::pairingAction() const
{
    PairingAction action(design_, *parts_.billing, *parts_.logistics, *parts_.mapping);
    action.setHistory(history_);
    action.setEvents(parts_.events);
    action.setDecisions(decisions_.get(), parts_.decisionEvents);
    return action;
}

void Workspace::undo(const PairingStep& step, PairingJournal& journal)
{
    MappingWrite write(*parts_.billing, *parts_.logistics, *parts_.mapping, parts_.events, history_);
    write.setDecisionEvents(parts_.decisionEvents);
    UndoWrite undo(design_, step, journal);
    write.run(undo);
}

void Workspace::reloadAll()
{
    MappingWrite::reloadLists(*parts_.mapping, *parts_.billing, *parts_.logistics, true);
}
