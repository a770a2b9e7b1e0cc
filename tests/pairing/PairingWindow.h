#pragma once
// Shared helpers of the pairing and linked search tests: the names of the two
// workspaces, seeding their tables, driving their grids with the mouse and the
// keyboard.

#include "app/ControlSpec.h"
#include "app/DBGrid.h"
#include "app/TForm1.h"
#include "db/TZQuery.h"
#include "pairing/WorkspaceSpec.h"
#include "pairing/WorkspaceTables.h"
#include "support/QStringPrint.h"
#include "support/RawSession.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"
#include "support/WindowFixture.h"

#include <gtest/gtest.h>

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QTest>
#include <QWheelEvent>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

namespace pairingtest {

// The names of one workspace as the window and the database know them.
struct Ws {
    const char* key; // "partner" or "tetel", as the journal and the notifications store it
    WorkspaceKind kind;
    bool types; // the item tables carry a type per record
    QString billingTable, logisticsTable, mappingTable, code3, code4;
    QString billingGrid, logisticsGrid, mappingGrid;
    QString billingBox, logisticsBox;
    QString billingLabel, logisticsLabel, mappingLabel;
    QString autoFilter, clearButton, pairButton, allRowsButton;
    TZQuery* TForm1::*billingQuery;
    TZQuery* TForm1::*logisticsQuery;
    TZQuery* TForm1::*mappingQuery;
};

// The tables from the workspace data, the widget names from the window's layout.
inline Ws makeWs(const char* key, bool types, const WorkspaceSpec& design, TZQuery* TForm1::*billing,
                 TZQuery* TForm1::*logistics, TZQuery* TForm1::*mapping)
{
    using R = WorkspaceRole;
    const WorkspaceTables& t = tablesOf(design);
    const WorkspaceLayout& l = workspaceLayout(design.kind);
    return Ws{key,
              design.kind,
              types,
              t.billing,
              t.logistics,
              t.mapping,
              t.code3,
              t.code4,
              l.name(R::BillingGrid),
              l.name(R::LogisticsGrid),
              l.name(R::MappingGrid),
              l.name(R::BillingEdit),
              l.name(R::LogisticsEdit),
              l.name(R::BillingCount),
              l.name(R::LogisticsCount),
              l.name(R::MappingCount),
              l.name(R::AutoFilter),
              l.name(R::ClearButton),
              l.name(R::PairButton),
              l.name(R::ViewAll),
              billing,
              logistics,
              mapping};
}

inline const Ws& partnerWs()
{
    static const Ws w = makeWs("partner", false, partnerWorkspace(), &TForm1::ZQuery_partner_3,
                               &TForm1::ZQuery_partner_4, &TForm1::ZQuery_partner);
    return w;
}

inline const Ws& itemWs()
{
    static const Ws w = makeWs("tetel", true, itemWorkspace(), &TForm1::ZQuery_tetel_3, &TForm1::ZQuery_tetel_4,
                               &TForm1::ZQuery_tetel_kodok);
    return w;
}

inline const Ws& wsByKey(const std::string& key)
{
    return key == "partner" ? partnerWs() : itemWs();
}

inline QString sqlText(const QString& s)
{
    QString q = s;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

inline QString sqlValue(const QString& s)
{
    return s == QLatin1String("<NULL>") ? QStringLiteral("NULL") : sqlText(s);
}

// The type an item record is seeded with: derived from its name, so that a pair's
// expected types follow from its names.
inline QString typeOf(const QString& name)
{
    return QStringLiteral("T:") + name;
}

// A source record of either side.
inline void addRecord(const testsupport::TestDatabase& db, const Ws& ws, int side, int kod, const QString& name)
{
    const QString table = side == 3 ? ws.billingTable : ws.logisticsTable;
    if (ws.types)
        db.exec(QStringLiteral("INSERT INTO %1 (kod, lang_0000040e, sor2) VALUES (%2, %3, %4)")
                    .arg(table)
                    .arg(kod)
                    .arg(sqlText(name), sqlText(typeOf(name))));
    else
        db.exec(QStringLiteral("INSERT INTO %1 (kod, nev) VALUES (%2, %3)").arg(table).arg(kod).arg(sqlText(name)));
}

// One mapping row; "<NULL>" stands for NULL. Item rows get NULL types.
struct MapRow {
    QString k3, n3, k4, n4;
};

inline void addMapping(const testsupport::TestDatabase& db, const Ws& ws, const MapRow& r)
{
    if (ws.types)
        db.exec(QStringLiteral("INSERT INTO tetel_kodok (kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4) "
                               "VALUES (%1, %2, NULL, %3, %4, NULL)")
                    .arg(r.k3 == QLatin1String("<NULL>") ? QStringLiteral("NULL") : r.k3, sqlValue(r.n3),
                         r.k4 == QLatin1String("<NULL>") ? QStringLiteral("NULL") : r.k4, sqlValue(r.n4)));
    else
        db.exec(QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
                               "VALUES (%1, %2, %3, %4)")
                    .arg(r.k3 == QLatin1String("<NULL>") ? QStringLiteral("NULL") : r.k3, sqlValue(r.n3),
                         r.k4 == QLatin1String("<NULL>") ? QStringLiteral("NULL") : r.k4, sqlValue(r.n4)));
}

// The whole mapping table, one "k3|n3|k4|n4" (items: "k3|n3|t3|k4|n4|t4") per row, sorted.
inline QStringList mappingTable(const testsupport::TestDatabase& db, const Ws& ws)
{
    const QString sql = ws.types
                            ? QStringLiteral("SELECT kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4 FROM tetel_kodok")
                            : QStringLiteral("SELECT partner_kod_3, nev_3, partner_kod_4, nev_4 FROM partner_kodok");
    QStringList out;
    for (const QStringList& row : db.rows(sql)) out << row.join(u'|');
    out.sort();
    return out;
}

// How a mapping row reads in mappingTable(): a seeded row has NULL types, a
// stored pair the types of its two records.
inline QString seeded(const Ws& ws, const MapRow& r)
{
    if (!ws.types) return QStringList{r.k3, r.n3, r.k4, r.n4}.join(u'|');
    return QStringList{r.k3, r.n3, QStringLiteral("<NULL>"), r.k4, r.n4, QStringLiteral("<NULL>")}.join(u'|');
}

inline QString stored(const Ws& ws, int k3, const QString& n3, int k4, const QString& n4)
{
    if (!ws.types) return QStringList{QString::number(k3), n3, QString::number(k4), n4}.join(u'|');
    return QStringList{QString::number(k3), n3, typeOf(n3), QString::number(k4), n4, typeOf(n4)}.join(u'|');
}

// Brings the page that holds a control to the front, so that its grids are laid out.
inline void showPageOf(testsupport::WindowFixture& w, QWidget* control)
{
    auto* pages = w.control<QTabWidget>(QStringLiteral("PageControl1"));
    for (int i = 0; i < pages->count(); ++i)
        if (pages->widget(i)->isAncestorOf(control)) pages->setCurrentIndex(i);
    QApplication::processEvents();
}

inline DBGrid* grid(testsupport::WindowFixture& w, const QString& name)
{
    auto* g = w.control<DBGrid>(name);
    showPageOf(w, g);
    return g;
}

inline int column(const DBGrid* g, const QString& field)
{
    const QAbstractItemModel* m = g->model();
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == field) return c;
    return -1;
}

inline int rowOf(testsupport::WindowFixture& w, const QString& gridName, const QString& name)
{
    return int(w.gridColumn(gridName, QStringLiteral("nev")).indexOf(name));
}

inline QPoint cellCentre(DBGrid* g, int row)
{
    const QModelIndex index = g->model()->index(row, column(g, QStringLiteral("nev")));
    g->scrollTo(index);
    return g->visualRect(index).center();
}

// A click on the row that shows this name.
inline void clickRow(testsupport::WindowFixture& w, const QString& gridName, int row)
{
    DBGrid* g = grid(w, gridName);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, cellCentre(g, row));
    QApplication::processEvents();
}

inline void clickName(testsupport::WindowFixture& w, const QString& gridName, const QString& name)
{
    const int row = rowOf(w, gridName, name);
    ASSERT_GE(row, 0) << name.toStdString() << " is not listed in " << gridName.toStdString();
    clickRow(w, gridName, row);
}

// A double click as the operator makes it: a click, then the double-click event.
inline void doubleClickAt(testsupport::WindowFixture& w, const QString& gridName, QPoint pos)
{
    DBGrid* g = grid(w, gridName);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseDClick(g->viewport(), Qt::LeftButton, {}, pos);
    QTest::mouseRelease(g->viewport(), Qt::LeftButton, {}, pos);
    QApplication::processEvents();
}

inline void doubleClickRow(testsupport::WindowFixture& w, const QString& gridName, int row)
{
    doubleClickAt(w, gridName, cellCentre(grid(w, gridName), row));
}

inline void pressKey(testsupport::WindowFixture& w, const QString& gridName, Qt::Key key)
{
    DBGrid* g = grid(w, gridName);
    g->setFocus();
    QTest::keyClick(g, key);
    QApplication::processEvents();
}

// One notch of the mouse wheel over a grid; notches < 0 turn it towards the operator (down).
inline void turnWheel(testsupport::WindowFixture& w, const QString& gridName, int notches)
{
    DBGrid* g = grid(w, gridName);
    const QPoint pos = g->viewport()->rect().center();
    QWheelEvent e(pos, g->viewport()->mapToGlobal(pos), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(g->viewport(), &e);
    QApplication::processEvents();
}

inline QString currentName(testsupport::WindowFixture& w, const QString& gridName)
{
    const DBGrid* g = w.control<DBGrid>(gridName);
    const int row = g->currentIndex().row();
    if (row < 0) return QStringLiteral("<none>");
    return g->model()->index(row, column(g, QStringLiteral("nev"))).data().toString();
}

inline QString boxText(testsupport::WindowFixture& w, const QString& box)
{
    return w.control<QLineEdit>(box)->text();
}

// Lets background work and the window catch up; gives up after a minute so that a fault fails
// the test instead of hanging it (never a measure of speed).
template <class Condition>
bool eventually(Condition condition)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    QApplication::processEvents();
    return true;
}

// Counts the opens of a query that reached its after-open step; the query's own
// step still runs.
class OpenCounter {
public:
    explicit OpenCounter(TZQuery* q) : q_(q), saved_(q->AfterOpen)
    {
        q_->AfterOpen = [this](TZQuery& query) {
            ++count;
            if (saved_) saved_(query);
        };
    }
    ~OpenCounter() { q_->AfterOpen = saved_; }
    OpenCounter(const OpenCounter&) = delete;
    OpenCounter& operator=(const OpenCounter&) = delete;
    int count = 0;

private:
    TZQuery* q_;
    TZQuery::Event saved_;
};

} // namespace pairingtest
