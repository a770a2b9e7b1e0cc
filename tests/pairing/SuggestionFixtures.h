#pragma once

// What the suggestion window's tests share: small record sets, settings of a test's own, a key
// typed into the window and the record it shows.

#include "PairingWindow.h"
#include "SuggestionWindowDriver.h"

#include "app/SuggestionWindow.h"

#include <QLabel>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <utility>
#include <vector>

namespace pairingtest {

struct Rec {
    int kod;
    const char* name;
};

// Four records a side whose work queue has an order of its own: alphabetically Alfa comes
// first; the queue offers the clearest first: the two records spelled alike on both sides
// (Cézár, Dél) before Béta, whose counterpart is shortened.
inline constexpr Rec kQueueBilling[] = {{1, "Alfa Kereskedelmi Kft."},
                                        {2, "Béta Szállítmányozó és Kereskedelmi Bt."},
                                        {3, "Cézár Nyomdaipari Kft."},
                                        {4, "Dél-Alföldi Vízszerelő Zrt."}};
inline constexpr Rec kQueueLogistics[] = {{11, "ALFA KERESKEDELMI KFT"},
                                          {12, "BETA SZALL. BT"},
                                          {13, "Cézár Nyomdaipari Kft."},
                                          {14, "Dél-Alföldi Vízszerelő Zrt."}};

inline void addQueueRecords(const testsupport::TestDatabase& db, const Ws& ws)
{
    for (const Rec& r : kQueueBilling) addRecord(db, ws, 3, r.kod, QString::fromUtf8(r.name));
    for (const Rec& r : kQueueLogistics) addRecord(db, ws, 4, r.kod, QString::fromUtf8(r.name));
}

// The name of one of kQueueBilling; empty for another code.
inline QString queueBillingName(int kod)
{
    for (const Rec& r : kQueueBilling)
        if (r.kod == kod) return QString::fromUtf8(r.name);
    return {};
}

// The record of kQueueBilling the window shows, once it shows the list's current row with its
// candidates; 0 when it does not in time.
inline int shownQueueRecord(testsupport::WindowFixture& w, const Ws& ws, SuggestionWindow* window)
{
    int code = 0;
    eventually([&] {
        const QString name = currentName(w, ws.billingGrid);
        for (const Rec& r : kQueueBilling)
            if (name == QString::fromUtf8(r.name)) code = r.kod;
        return code != 0 && window->recordLabel()->text().contains(QStringLiteral(" %1: ").arg(code)) &&
               firstCode(window) != 0;
    });
    return code;
}

// Two records a side with look-alikes: Ábel's best candidate is 11, with 14 listed too, and
// Kovács's is 12.
inline void addLookAlikeRecords(const testsupport::TestDatabase& db, const Ws& ws)
{
    for (auto [k, n] :
         std::vector<std::pair<int, const char*>>{{1, "Ábel és Társa Kft."}, {2, "Kovács Építőipari Kft."}})
        addRecord(db, ws, 3, k, QString::fromUtf8(n));
    for (auto [k, n] : std::vector<std::pair<int, const char*>>{
             {11, "ABEL ES TARSA KFT"}, {12, "KOVACS EPITOIP. KFT"}, {14, "Ábel Kft."}})
        addRecord(db, ws, 4, k, QString::fromUtf8(n));
}

// A key typed into the window's candidate list, and what it does handled.
inline void pressInWindow(SuggestionWindow* window, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    window->view()->setFocus();
    QTest::keyClick(window->view(), key, modifiers);
    QApplication::processEvents();
}

// The user's settings in a folder of this object's own, the one-key accept's guard threshold 0 (no guard question on the digits).
class OwnSettings {
public:
    OwnSettings()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        setGuardThreshold(0);
    }
    static void setGuardThreshold(int value)
    {
        QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito"))
            .setValue(QStringLiteral("matching/guardThreshold"), value);
    }

private:
    QTemporaryDir dir_;
};

} // namespace pairingtest
