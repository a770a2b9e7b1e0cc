#pragma once

// Drives the sure pairs dialog as an operator does: Ctrl+B in the billing list of a page,
// Ctrl+Return in the dialog's list; reads what the dialog lists and reports.

#include "../pairing/PairingWindow.h"

#include "app/SurePairsDialog.h"
#include "app/SurePairsModel.h"

#include <QLabel>
#include <QTabBar>
#include <QTableView>

namespace pairingtest {

inline void showPage(testsupport::WindowFixture& w, const Ws& ws)
{
    auto* pages = w.control<QTabWidget>(QStringLiteral("PageControl1"));
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(ws.types ? 0 : 1).center());
    QApplication::processEvents();
}

inline SurePairsDialog* openWithCtrlB(testsupport::WindowFixture& w, const Ws& ws)
{
    showPage(w, ws);
    w.form().activateWindow();
    (void)QTest::qWaitForWindowActive(&w.form(), 2000);
    grid(w, ws.billingGrid)->setFocus();
    QTest::keyClick(grid(w, ws.billingGrid), Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    return w.form().surePairsDialog();
}

inline void pressCtrlReturn(SurePairsDialog* d)
{
    d->activateWindow();
    (void)QTest::qWaitForWindowActive(d, 2000);
    auto* view = d->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    view->setFocus();
    QTest::keyClick(view, Qt::Key_Return, Qt::ControlModifier);
    QApplication::processEvents();
}

// Ctrl+Z in the main window's mapping grid, the question answered Yes; what the question said.
inline auto ctrlZInMainWindow(testsupport::WindowFixture& w, const Ws& ws)
{
    auto seen = testsupport::WindowFixture::answerNextMessageBox(QMessageBox::Yes);
    w.form().activateWindow();
    (void)QTest::qWaitForWindowActive(&w.form(), 2000);
    grid(w, ws.mappingGrid)->setFocus();
    QTest::keyClick(grid(w, ws.mappingGrid), Qt::Key_Z, Qt::ControlModifier);
    QApplication::processEvents();
    return seen;
}

inline QString reportOf(SurePairsDialog* d)
{
    return d->findChild<QLabel*>(QStringLiteral("Label_biztos_jelentes"))->text();
}

inline QStringList listed(SurePairsDialog* d)
{
    QStringList out;
    const SurePairsModel& m = d->model();
    for (int r = 0; r < m.rowCount(); ++r)
        out << QStringLiteral("%1-%2").arg(m.index(r, 0).data().toInt()).arg(m.index(r, 2).data().toInt());
    return out;
}

// The complete pairs of the workspace's mapping table, "billing-logistics" by billing code.
inline QString pairsIn(const testsupport::TestDatabase& db, const Ws& ws)
{
    return db.scalar(
        QStringLiteral("SELECT coalesce(string_agg(%1 || '-' || %2, ' ' ORDER BY %1), '') FROM %3 WHERE %2 <> 0")
            .arg(ws.code3, ws.code4, ws.mappingTable));
}

} // namespace pairingtest
