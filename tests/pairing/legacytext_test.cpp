// Stored text from programs that wrote Windows-1250 bytes into databases that do not check
// them: bytes the code page leaves undefined must show, select, search and pair like any
// other text, and what the tool only copies must arrive byte for byte.

#include "PairingWindow.h"

#include <QPushButton>

using namespace testsupport;
using namespace pairingtest;

namespace {

// Each name holds one byte that Windows-1250 does not define (and some that it does).
struct LegacyName {
    int code;
    QByteArray bytes; // as stored
    QString shown;    // as the grid shows it
};

const LegacyName kNames[] = {
    {1, "A\x81lma", QStringLiteral("A\uFFFDlma")},   {2, "B\x83or \xE1", QStringLiteral("B\uFFFDor á")},
    {3, "C\x88ukor", QStringLiteral("C\uFFFDukor")}, {4, "D\x90i\xF3", QStringLiteral("D\uFFFDió")},
    {5, "E\x98per", QStringLiteral("E\uFFFDper")},
};
const QByteArray kType = "t\x90pus";

QByteArray quoted(const QByteArray& raw)
{
    return '\'' + raw + '\'';
}

// The same names on both sides, so that each billing record has its logistics twin.
void seed(const TestDatabase& db, const Ws& ws)
{
    for (const LegacyName& n : kNames) {
        for (const QString& table : {ws.billingTable, ws.logisticsTable}) {
            const int code = table == ws.billingTable ? n.code : n.code + 10;
            QByteArray sql = ws.types
                                 ? "INSERT INTO " + table.toLatin1() + " (kod, lang_0000040e, sor2) VALUES (" +
                                       QByteArray::number(code) + ", " + quoted(n.bytes) + ", " + quoted(kType) + ")"
                                 : "INSERT INTO " + table.toLatin1() + " (kod, nev) VALUES (" +
                                       QByteArray::number(code) + ", " + quoted(n.bytes) + ")";
            db.execRaw(sql);
        }
    }
}

QString hex(const QByteArray& raw)
{
    return QString::fromLatin1(raw.toHex());
}

struct LegacyCase {
    const char* encoding;
    const char* ws;
};

void PrintTo(const LegacyCase& c, std::ostream* os)
{
    *os << c.encoding << "_" << c.ws;
}

class LegacyText : public ::testing::TestWithParam<LegacyCase> {};

TEST_P(LegacyText, UndefinedBytesShowPairAndSearchUnchanged)
{
    const LegacyCase& c = GetParam();
    const Ws& ws = wsByKey(c.ws);
    TestDatabase db(QString::fromLatin1(c.encoding));
    seed(db, ws);
    WindowFixture w(db);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();

    // Every row is painted, and shows U+FFFD where the byte has no character.
    showPageOf(w, grid(w, ws.billingGrid));
    for (const QString& g : {ws.billingGrid, ws.logisticsGrid}) {
        grid(w, g)->grab();
        QStringList shown;
        for (const LegacyName& n : kNames) shown << n.shown;
        EXPECT_EQ(w.gridColumn(g, "nev"), shown) << g.toStdString();
    }

    // Pairing the third records (moved to with the mouse) stores the names byte for byte.
    clickName(w, ws.billingGrid, kNames[2].shown);
    clickName(w, ws.logisticsGrid, kNames[2].shown);
    w.click(ws.pairButton);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    const QString stored = ws.types
                               ? QStringLiteral("SELECT encode(convert_to(nev_3, getdatabaseencoding()), 'hex'), "
                                                "encode(convert_to(nev_4, getdatabaseencoding()), 'hex'), "
                                                "encode(convert_to(tipus_3, getdatabaseencoding()), 'hex'), "
                                                "encode(convert_to(tipus_4, getdatabaseencoding()), 'hex'), "
                                                "octet_length(nev_3), kod_3, kod_4 FROM tetel_kodok")
                               : QStringLiteral("SELECT encode(convert_to(nev_3, getdatabaseencoding()), 'hex'), "
                                                "encode(convert_to(nev_4, getdatabaseencoding()), 'hex'), "
                                                "octet_length(nev_3), partner_kod_3, partner_kod_4 FROM partner_kodok");
    QStringList expected{hex(kNames[2].bytes), hex(kNames[2].bytes)};
    if (ws.types) expected << hex(kType) << hex(kType);
    expected << QString::number(kNames[2].bytes.size()) << "3"
             << "13";
    EXPECT_EQ(db.rows(stored), QList<QStringList>{expected});
    EXPECT_EQ(w.gridColumn(ws.billingGrid, "nev").size(), 4);

    // Automatic filtering copies the first logistics name, U+FFFD and all, into the billing
    // search, which finds its record without an error box.
    auto* autoFilter = w.control<QCheckBox>(ws.autoFilter);
    QTest::mouseClick(autoFilter, Qt::LeftButton, {}, QPoint(6, autoFilter->height() / 2));
    ASSERT_TRUE(autoFilter->isChecked());
    clickName(w, ws.logisticsGrid, kNames[3].shown);
    EXPECT_TRUE(w.failures().isEmpty()) << w.failures().join(u'\n').toStdString();
    EXPECT_EQ(boxText(w, ws.billingBox), kNames[3].shown);
    EXPECT_EQ(w.gridColumn(ws.billingGrid, "nev"), QStringList{kNames[3].shown});
}

const LegacyCase kCases[] = {
    {"SQL_ASCII", "partner"},
    {"SQL_ASCII", "tetel"},
    {"WIN1250", "partner"},
    {"WIN1250", "tetel"},
};

INSTANTIATE_TEST_SUITE_P(Databases, LegacyText, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<LegacyCase>& info) {
                             return std::string(info.param.encoding) + "_" + info.param.ws;
                         });

} // namespace
