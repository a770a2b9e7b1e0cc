/*
 * Creates a uniquely named database for a test and drops it in the destructor. Creating and
 * dropping run in a superuser session on the maintenance database, because PostgreSQL cannot drop
 * the database a session is connected to. The other calls each open a session of their own on the
 * new database, so temporary tables, SET values and open transactions do not carry over from one
 * call to the next.
 */
#include "support/TestDatabase.h"

#include "support/RawSession.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>

#include <atomic>
#include <stdexcept>

namespace testsupport {
namespace {

// PostgreSQL refuses to copy a template while another session is connected to it, so tests should
// not keep one open there.
constexpr const char* kTemplate = "velta_template";

// Lower-case letters, digits and underscores only, so that the name needs no quoting anywhere.
QString uniqueName()
{
    static std::atomic<int> counter{0};
    QString label;
    // Outside a running test there is no label, and the name ends after the counter's underscore.
    if (const auto* test = ::testing::UnitTest::GetInstance()->current_test_info())
        label = QString::fromUtf8(test->name());
    QString clean;
    for (const QChar ch : label.toLower()) {
        // A run of other characters becomes a single underscore: "A--b" gives "a_b".
        if ((ch >= u'a' && ch <= u'z') || (ch >= u'0' && ch <= u'9'))
            clean.append(ch);
        else if (!clean.endsWith(u'_'))
            clean.append(u'_');
    }
    // The process id separates test programs running at once, the counter the databases within
    // one. They come first so that the cut to 63 characters, PostgreSQL's usual limit for names,
    // takes only from the label: process 812 with test "Foo" starts at t812_1_foo.
    QString name = QStringLiteral("t%1_%2_%3").arg(QCoreApplication::applicationPid()).arg(++counter).arg(clean);
    return name.left(63);
}

} // namespace

TestDatabase::TestDatabase() : name_(uniqueName())
{
    RawSession superuser = RawSession::superuser();
    superuser.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 OWNER %3")
                       .arg(superuser.quoteIdent(name_), QString::fromLatin1(kTemplate),
                            superuser.quoteIdent(QString::fromLatin1(kRole))));
}

TestDatabase::TestDatabase(const QString& encoding) : name_(uniqueName())
{
    {
        RawSession superuser = RawSession::superuser();
        // PostgreSQL allows an encoding and locale unlike the template's only when copying
        // template0, and the C locale fits every encoding.
        superuser.exec(QStringLiteral("CREATE DATABASE %1 TEMPLATE template0 OWNER %2 ENCODING %3 "
                                      "LOCALE_PROVIDER libc LOCALE 'C'")
                           .arg(superuser.quoteIdent(name_), superuser.quoteIdent(QString::fromLatin1(kRole)),
                                QStringLiteral("'%1'").arg(encoding)));
    }
    QFile schema(QStringLiteral(VELTA_SOURCE_DIR "/tools/schema.sql"));
    if (!schema.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + schema.fileName().toStdString());
    // Runs as the application role, which therefore owns the tables.
    exec(QString::fromUtf8(schema.readAll()));
}

void TestDatabase::execAsSuperuser(const QString& sql) const
{
    RawSession(QStringLiteral("postgres"), name_).exec(sql);
}

void TestDatabase::execRaw(const QByteArray& sql) const
{
    // With SQL_ASCII as client encoding the server converts nothing.
    RawSession(QString::fromLatin1(kRole), name_, "SQL_ASCII").execBytes(sql);
}

TestDatabase::~TestDatabase()
{
    try {
        RawSession superuser = RawSession::superuser();
        const QString ident = superuser.quoteIdent(name_);
        // Ends sessions still open on the database, which would otherwise block the drop. The name
        // can stand in the literal as it is, since uniqueName() puts no quotes in it.
        superuser.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                      "WHERE datname = '%1' AND pid <> pg_backend_pid()")
                           .arg(name_));
        superuser.exec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(ident));
    } catch (...) {
        // The server may be down on purpose; the whole cluster is removed after the run anyway.
    }
}

QString TestDatabase::name() const
{
    return name_;
}

void TestDatabase::exec(const QString& sql) const
{
    RawSession(*this).exec(sql);
}

QList<QStringList> TestDatabase::rows(const QString& sql) const
{
    return RawSession(*this).rows(sql);
}

QString TestDatabase::scalar(const QString& sql) const
{
    return RawSession(*this).scalar(sql);
}

} // namespace testsupport
