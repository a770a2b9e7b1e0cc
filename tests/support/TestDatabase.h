#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace testsupport {

// A fresh database cloned from the template "velta_template" (the six pairing tables, empty),
// owned by the application role and dropped again in the destructor.
class TestDatabase {
public:
    // The application role, owner of every test database.
    static constexpr const char* kRole = "Veltaplexum_egyesit_User";

    TestDatabase();
    // A database of the given server encoding ("SQL_ASCII", "WIN1250", ...) with the C locale,
    // made from template0 and holding the same six empty tables.
    explicit TestDatabase(const QString& encoding);
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    QString name() const;

    // Runs sql (one or more statements) as the application role; throws std::runtime_error
    // carrying the server's message when a statement fails.
    void exec(const QString& sql) const;
    // Runs sql as the superuser, connected to this database.
    void execAsSuperuser(const QString& sql) const;
    // Runs sql on a session whose client encoding is the database's own, with the raw bytes
    // of sql as written: for stored bytes that no conversion may touch.
    void execRaw(const QByteArray& sql) const;
    // All rows as text; NULL reads as "<NULL>".
    QList<QStringList> rows(const QString& sql) const;
    // First column of the first row; throws when there is no row.
    QString scalar(const QString& sql) const;

private:
    QString name_;
};

} // namespace testsupport
