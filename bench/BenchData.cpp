#include "BenchData.h"

#include <QtGlobal>

#include <cstdio>
#include <stdexcept>

namespace {

QByteArray sql(const QString& text)
{
    return text.toUtf8();
}

// Hungarian-looking syllables; ő and ű among the accented letters.
const char* const kSyllables[] = {
    "ko",   "vács", "szé", "kely", "ny",   "győ", "ződ",  "mű",   "hely", "fű",   "zőr", "bőr", "ös",  "ár",
    "víz",  "tűr",  "ő",   "fúr",  "ó",    "gép", "épí",  "tő",   "ipa",  "ri",   "ke",  "res", "del", "mi",
    "szö",  "vet",  "zet", "ma",   "gyar", "or",  "szá",  "gos",  "tej",  "ter",  "mék", "lom", "sü",  "ü",
    "zem",  "la",   "tos", "nagy", "ba",   "ji",  "szén", "dő",   "pé",   "fi",   "hor", "vát", "tót", "né",
    "meth", "log",  "sza", "bó",   "far",  "kas", "var",  "ga",   "luk",  "fe",   "hér", "szű", "cs",  "cse",
    "rép",  "zöl",  "dé",  "ség",  "gyü",  "möl", "csös", "bú",   "za",   "szál", "lí",  "csa", "pá",  "e",
    "rdő",  "gaz",  "da",  "ság",  "for",  "rás", "köz",  "pont", "rü",   "gyé",  "lés", "ú",   "í",   "ű",
    "tű",   "nyű",  "bő",  "kő",   "lő",   "ős",  "űr",   "győr", "sző",  "fő",   "bűn", "mű",  "hű"};

// Helpers of the generator, dropped once the data are in: a fixed integer hash
// (the same data on every run), the item types, and 65,536 name chunks of 2 to
// 12 syllables, each word capitalised. The syllables sit in slots of four characters.
QString helpers()
{
    QString packed;
    int count = 0;
    for (const char* syllable : kSyllables) {
        packed += QString::fromUtf8(syllable).leftJustified(4, u' ');
        ++count;
    }
    return QStringLiteral(R"SQL(
CREATE SCHEMA bench_gen;
CREATE FUNCTION bench_gen.h(x bigint) RETURNS bigint LANGUAGE sql IMMUTABLE PARALLEL SAFE
    AS $$ SELECT hashint8(x)::bigint + 2147483648 $$;
CREATE FUNCTION bench_gen.kind(seed bigint) RETURNS text LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (ARRAY['db', 'darab', 'l', 'liter', 'kg', 'csomag', 'csom.', 'doboz', 'm', 'méter', 'óra',
                  'szolgáltatás'])[1 + (bench_gen.h(seed) % 12)::int]
$$;
CREATE TABLE bench_gen.chunk AS
    SELECT id, initcap(rtrim(string_agg(rtrim(substr('%1', 1 + 4 * (bench_gen.h(id * 64 + k) % %2)::int, 4))
                                        || CASE WHEN bench_gen.h(id * 64 + k + 7) % 3 = 0 THEN ' ' ELSE '' END,
                                        '' ORDER BY k))) AS t
      FROM generate_series(0, 65535) AS id, LATERAL generate_series(1, 2 + (bench_gen.h(id) % 11)::int) AS k
     GROUP BY id;
ALTER TABLE bench_gen.chunk ADD PRIMARY KEY (id);
ANALYZE bench_gen.chunk;
)SQL")
        .arg(packed, QString::number(count));
}

// Rows (i, nev) for i = 1..n: one to four chunks picked by the hash of i + offset,
// sometimes a company form; 10 to 120 characters.
QString names(int n, qint64 offset)
{
    return QStringLiteral(R"SQL(
SELECT g.i, left(CASE WHEN length(g.n) < 10 THEN rpad(g.n, 10, ' és Tsa.') ELSE g.n END, 120) AS nev
  FROM (SELECT s.i, c1.t || CASE WHEN s.w >= 2 THEN ' ' || c2.t ELSE '' END
                         || CASE WHEN s.w >= 3 THEN ' ' || c3.t ELSE '' END
                         || CASE WHEN s.w >= 4 THEN ' ' || c4.t ELSE '' END || s.form AS n
          FROM (SELECT i, bench_gen.h(i::bigint + %2) AS a, bench_gen.h(i::bigint + %2 + 500000000) AS b,
                       1 + bench_gen.h(i::bigint + %2 + 1000000000) % 4 AS w,
                       (ARRAY['', '', ' Kft.', ' Bt.', ' Zrt.', ' és Társa Kft.', ' Szövetkezet', ''])
                           [1 + (bench_gen.h(i::bigint + %2 + 1500000000) % 8)::int] AS form
                  FROM generate_series(1, %1) AS i) AS s
          JOIN bench_gen.chunk c1 ON c1.id = s.a % 65536
          JOIN bench_gen.chunk c2 ON c2.id = s.a / 65536
          JOIN bench_gen.chunk c3 ON c3.id = s.b % 65536
          JOIN bench_gen.chunk c4 ON c4.id = s.b / 65536) AS g
)SQL")
        .arg(QString::number(n), QString::number(offset));
}

} // namespace

BenchData::BenchData(const BenchServer& server, int n) : server_(server), n_(n), database_(databaseName(n))
{
    server_.createDatabase(database_);
    try {
        fill();
    } catch (...) {
        try {
            server_.dropDatabase(database_);
        } catch (...) {
        }
        throw;
    }
}

BenchData::~BenchData()
{
    try {
        server_.dropDatabase(database_);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench: could not drop %s: %s\n", qPrintable(database_), e.what());
    }
}

// The shape of the data, for N records per side and workspace:
// - partner_3, partner_4, tetel_3, tetel_4: codes 1..N, names of 10 to 120 characters built
//   from Hungarian syllables (accented letters, ő and ű among them), item types from a short list;
// - mapping tables: billing record i is paired with logistics record p(i) = ((i-1)*7919 mod N)+1
//   for about half of all i; about 5% of the other billing records have a row with no
//   logistics code (0 or NULL) and about 5% of the other logistics records one with no billing
//   code, so that a source list holds about N/2 rows;
// - indexes on every code column the lists and the pairing look up.
void BenchData::fill()
{
    PgSession s(server_.superuser(database_));
    s.command(sql(helpers()));
    const QString n = QString::number(n_);
    // Billing records of the paired half, and the two half-filled kinds.
    const QString paired = QStringLiteral("bench_gen.h(i + 777) % 2 = 0");
    const QString billingOnly = QStringLiteral("bench_gen.h(i + 777) % 20 = 1");
    const QString logisticsOnly = QStringLiteral("bench_gen.h(i + 777) % 20 = 3");
    const QString partner = QStringLiteral("(((i - 1)::bigint * 7919) % %1 + 1)::int").arg(n);

    const QString statements[] = {
        QStringLiteral("INSERT INTO partner_3 (kod, nev) SELECT i, nev FROM (%1) AS x").arg(names(n_, 0)),
        QStringLiteral("INSERT INTO partner_4 (kod, nev) SELECT i, nev FROM (%1) AS x").arg(names(n_, 2'000'000'000)),
        QStringLiteral("INSERT INTO tetel_3 (kod, lang_0000040e, sor2) SELECT i, nev, bench_gen.kind(i) FROM (%1) AS x")
            .arg(names(n_, 4'000'000'000)),
        QStringLiteral(
            "INSERT INTO tetel_4 (kod, lang_0000040e, sor2) SELECT i, nev, bench_gen.kind(i + 5) FROM (%1) AS x")
            .arg(names(n_, 6'000'000'000)),
        // Pairs.
        QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4, nev_4) "
                       "SELECT a.kod, a.nev, b.kod, b.nev FROM generate_series(1, %1) i "
                       "JOIN partner_3 a ON a.kod = i JOIN partner_4 b ON b.kod = %2 WHERE %3")
            .arg(n, partner, paired),
        QStringLiteral("INSERT INTO tetel_kodok (kod_3, nev_3, tipus_3, kod_4, nev_4, tipus_4) "
                       "SELECT a.kod, a.lang_0000040e, a.sor2, b.kod, b.lang_0000040e, b.sor2 "
                       "FROM generate_series(1, %1) i "
                       "JOIN tetel_3 a ON a.kod = i JOIN tetel_4 b ON b.kod = %2 WHERE %3")
            .arg(n, partner, paired),
        // Half-filled rows: the missing code is 0 or NULL.
        QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, nev_3, partner_kod_4) "
                       "SELECT a.kod, a.nev, CASE WHEN i % 2 = 0 THEN 0 END FROM generate_series(1, %1) i "
                       "JOIN partner_3 a ON a.kod = i WHERE %2")
            .arg(n, billingOnly),
        QStringLiteral("INSERT INTO partner_kodok (partner_kod_3, partner_kod_4, nev_4) "
                       "SELECT CASE WHEN i % 2 = 0 THEN 0 END, b.kod, b.nev FROM generate_series(1, %1) i "
                       "JOIN partner_4 b ON b.kod = %2 WHERE %3")
            .arg(n, partner, logisticsOnly),
        QStringLiteral("INSERT INTO tetel_kodok (kod_3, nev_3, tipus_3, kod_4) "
                       "SELECT a.kod, a.lang_0000040e, a.sor2, CASE WHEN i % 2 = 0 THEN 0 END "
                       "FROM generate_series(1, %1) i JOIN tetel_3 a ON a.kod = i WHERE %2")
            .arg(n, billingOnly),
        QStringLiteral("INSERT INTO tetel_kodok (kod_3, kod_4, nev_4, tipus_4) "
                       "SELECT CASE WHEN i % 2 = 0 THEN 0 END, b.kod, b.lang_0000040e, b.sor2 "
                       "FROM generate_series(1, %1) i JOIN tetel_4 b ON b.kod = %2 WHERE %3")
            .arg(n, partner, logisticsOnly),
        // The indexes of a real installation (partner_3 and partner_4 have their primary keys).
        QStringLiteral("CREATE INDEX partner_kodok_partner_kod_3 ON partner_kodok (partner_kod_3)"),
        QStringLiteral("CREATE INDEX partner_kodok_partner_kod_4 ON partner_kodok (partner_kod_4)"),
        QStringLiteral("CREATE INDEX tetel_kodok_kod_3 ON tetel_kodok (kod_3)"),
        QStringLiteral("CREATE INDEX tetel_kodok_kod_4 ON tetel_kodok (kod_4)"),
        QStringLiteral("CREATE INDEX tetel_3_kod ON tetel_3 (kod)"),
        QStringLiteral("CREATE INDEX tetel_4_kod ON tetel_4 (kod)"),
        QStringLiteral("DROP SCHEMA bench_gen CASCADE"),
        QStringLiteral("VACUUM (ANALYZE)"),
        // Written out now, so that no checkpoint of the load runs during the measurements.
        QStringLiteral("CHECKPOINT"),
    };
    for (const QString& statement : statements) s.command(sql(statement));
}

QString BenchData::describe() const
{
    PgSession s(server_.superuser(database_));
    const PgRows r = s.query(
        "SELECT min(length(nev)), round(avg(length(nev))), max(length(nev)), "
        "       round(100.0 * count(*) FILTER (WHERE nev ~ '[őűŐŰ]') / count(*)), "
        "       (SELECT count(*) FROM partner_kodok), "
        "       (SELECT count(*) FROM partner_kodok WHERE coalesce(partner_kod_3, 0) = 0 OR coalesce(partner_kod_4, 0) = 0) "
        "FROM partner_3");
    return QStringLiteral("partner names %1 to %2 characters (mean %3), %4% with \u0151 or \u0171; "
                          "partner_kodok %5 rows, %6 of them half-filled")
        .arg(QString::fromUtf8(r.value(0, 0)), QString::fromUtf8(r.value(0, 2)), QString::fromUtf8(r.value(0, 1)),
             QString::fromUtf8(r.value(0, 3)), QString::fromUtf8(r.value(0, 4)), QString::fromUtf8(r.value(0, 5)));
}
