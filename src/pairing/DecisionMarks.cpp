#include "pairing/DecisionMarks.h"

#include "db/BackgroundSession.h"
#include "db/Errors.h"
#include "db/SessionSetup.h"
#include "db/TZConnection.h"
#include "db/TZQuery.h"

#include <QBrush>
#include <QColor>

DecisionMarks::DecisionMarks(WorkspaceKind workspace, TZQuery& billing, QueryModel* billingModel, TZQuery& logistics,
                             QueryModel* logisticsModel)
    : workspace_(workspace), billingList_(&billing), logisticsList_(&logistics), billingModel_(billingModel),
      logisticsModel_(logisticsModel)
{
}

DecisionMarks::~DecisionMarks() = default;

void DecisionMarks::follow(TZConnection& connection)
{
    if (connection.sessionId() == 0 || connection.sessionId() == readOn_) return;
    readOn_ = connection.sessionId();
    // A read under way may have begun before what this session has heard of: it starts anew.
    heardMeanwhile_.clear();
    notPairsHeardMeanwhile_.clear();
    read_ = std::make_unique<DecisionRead>(workspace_, connection.address());
    DecisionRead* read = read_.get();
    connect(read, &DecisionRead::finished, this, [this, read] { readDone(read); });
    read->start();
}

void DecisionMarks::readDone(DecisionRead* read)
{
    if (read_.get() != read) return;
    billing_.clear();
    logistics_.clear();
    for (const Decision& d : read->decisions())
        if (d.workspace == workspace_) codes(d.side).insert(d.code, d.kind);
    notPairs3_.clear();
    notPairs4_.clear();
    for (const NotPair& p : read->notPairs())
        if (p.workspace == workspace_) record({NotPairEvent::Action::Add, p, false});
    for (const NotPair& p : unstoredNotPairs_) record({NotPairEvent::Action::Add, p, true});
    // What was heard meanwhile may be newer than the read's snapshot.
    for (const DecisionEvent& e : heardMeanwhile_) record(e);
    heardMeanwhile_.clear();
    for (const NotPairEvent& e : notPairsHeardMeanwhile_) record(e);
    notPairsHeardMeanwhile_.clear();
    // Its thread has ended or is about to: deleting it later waits for that.
    DecisionRead* done = read_.release();
    done->setParent(this);
    done->deleteLater();
    repaint(Side::Billing);
    repaint(Side::Logistics);
    emit reread();
}

void DecisionMarks::record(const DecisionEvent& event)
{
    QHash<int, DecisionKind>& c = codes(event.side);
    if (event.action == DecisionEvent::Action::Decide)
        c.insert(event.code, event.kind);
    else
        c.remove(event.code);
}

void DecisionMarks::record(const NotPairEvent& event)
{
    const NotPair& p = event.pair;
    if (event.action == NotPairEvent::Action::Add) {
        if (notPairs3_.contains(p.code3, p.code4)) return;
        notPairs3_.insert(p.code3, p.code4);
        notPairs4_.insert(p.code4, p.code3);
    } else {
        notPairs3_.remove(p.code3, p.code4);
        notPairs4_.remove(p.code4, p.code3);
    }
}

bool DecisionMarks::isNotPair(Side side, int code, int candidate) const
{
    return side == Side::Billing ? notPairs3_.contains(code, candidate) : notPairs4_.contains(code, candidate);
}

int DecisionMarks::notPairCount(Side side, int code) const
{
    return int(side == Side::Billing ? notPairs3_.count(code) : notPairs4_.count(code));
}

RefusedCandidates DecisionMarks::refusedNow(Side side) const
{
    // Implicitly shared: the marks change their own copy from now on, never this one.
    const auto now = std::make_shared<const QMultiHash<int, int>>(side == Side::Billing ? notPairs3_ : notPairs4_);
    return {[now](int code, int candidate) { return now->contains(code, candidate); },
            [now](int code) { return int(now->count(code)); }};
}

void DecisionMarks::apply(const NotPairEvent& event)
{
    if (event.pair.workspace != workspace_) return;
    record(event);
    if (read_) notPairsHeardMeanwhile_.push_back(event);
    emit notPairChanged(event);
}

void DecisionMarks::keepUnstored(const NotPair& pair)
{
    unstoredNotPairs_.push_back(pair);
    apply({NotPairEvent::Action::Add, pair, true, false});
}

std::optional<DecisionKind> DecisionMarks::of(Side side, int code) const
{
    const auto it = codes(side).constFind(code);
    if (it == codes(side).constEnd()) return std::nullopt;
    return *it;
}

void DecisionMarks::apply(const DecisionEvent& event)
{
    if (event.workspace != workspace_) return;
    record(event);
    if (read_) heardMeanwhile_.push_back(event);
    repaint(event.side);
    emit changed(event);
}

QColor DecisionMarks::background(DecisionKind kind)
{
    // Apart from the grey of a record paired elsewhere: a pale rose for no counterpart, a pale
    // yellow for later.
    return kind == DecisionKind::NoCounterpart ? QColor(250, 218, 221) : QColor(255, 243, 196);
}

QString DecisionMarks::toolTip(DecisionKind kind)
{
    return QStringLiteral("Döntés: \u201E%1\u201D").arg(decisionCaption(kind));
}

QVariant DecisionMarks::rowStyle(Side side, int row, int role) const
{
    if (role != Qt::BackgroundRole && role != Qt::ToolTipRole) return {};
    const QHash<int, DecisionKind>& c = codes(side);
    const TZQuery* list = side == Side::Billing ? billingList_.data() : logisticsList_.data();
    if (c.isEmpty() || !list || !list->Active() || row < 0 || row >= list->RecordCount()) return {};
    const int field = list->fieldIndex(QStringLiteral("kod"));
    if (field < 0 || list->isNull(row, field)) return {};
    const auto it = c.constFind(list->text(row, field).toInt());
    if (it == c.constEnd()) return {};
    if (role == Qt::BackgroundRole) return QBrush(background(*it));
    return toolTip(*it);
}

void DecisionMarks::repaint(Side side)
{
    QueryModel* model = side == Side::Billing ? billingModel_.data() : logisticsModel_.data();
    if (model) model->rowStylesChanged();
}

DecisionRead::DecisionRead(WorkspaceKind workspace, const ServerAddress& at)
    : workspace_(workspace),
      session_(worker_.session(
          at, {QStringLiteral("velta-dontesek"), BackgroundSession::Texts::Utf8, SessionSetup::kLockTimeoutMs}))
{
}

DecisionRead::~DecisionRead()
{
    worker_.stop();
}

void DecisionRead::start()
{
    worker_.start([this] { work(); });
}

void DecisionRead::work()
{
    try {
        session_.open();
        if (session_.tableAllows(QLatin1String(kDecisionTable), QStringLiteral("SELECT")))
            decisions_ = DecisionStore::read(session_, workspace_);
        if (session_.tableAllows(QLatin1String(kNotPairTable), QStringLiteral("SELECT")))
            notPairs_ = NotPairStore::read(session_, workspace_);
        session_.close();
    } catch (const Exception&) {
        // The marks are a help: without them no decision shows, and nothing else stops.
        decisions_.clear();
        notPairs_.clear();
    }
    if (!worker_.stopAsked()) emit finished();
}
