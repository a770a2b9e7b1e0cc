#include "db/UnreadableText.h"

#include "db/PgHandles.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"

#include <QStringList>

namespace {

// A regular expression matching one character that Windows-1250 cannot hold.
QString outsideCodePage()
{
    QString cls = QStringLiteral("[^\\x01-\\x7f");
    for (char32_t cp = 0x80; cp < 0x10000; ++cp)
        if (win1250::canEncode(QChar(char16_t(cp)))) cls += QChar(char16_t(cp));
    cls += u']';
    return cls;
}

QString hex(char32_t cp)
{
    return QString::number(quint32(cp), 16).toUpper().rightJustified(4, u'0');
}

// The first character of text that the code page cannot hold, as shown to the operator.
QString firstOutside(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() != 0 && win1250::canEncode(c)) continue;
        char32_t cp = c.unicode();
        if (c.isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            cp = QChar::surrogateToUcs4(c, text[i + 1]);
        const QString shown =
            QChar::isPrint(cp) ? QStringLiteral("\u201E%1\u201D ").arg(QString::fromUcs4(&cp, 1)) : QString();
        return shown + QStringLiteral("(U+%1)").arg(hex(cp));
    }
    return {};
}

} // namespace

QStringList UnreadableText::find(const ServerAddress& address, const QString& table, const QByteArray& statement,
                                 const std::vector<SqlParam>& params)
{
    auto keywords = SessionSetup::connectParameters(address);
    keywords.emplace_back(QStringLiteral("client_encoding"), QStringLiteral("UTF8"));
    keywords.emplace_back(QStringLiteral("connect_timeout"), QStringLiteral("10"));
    const PgConnPtr conn = connectWithParameters(keywords);
    if (!conn || PQstatus(conn.get()) != CONNECTION_OK) return {};

    // The statement and its values as text of this session's encoding; the pattern comes last.
    std::vector<QByteArray> text;
    for (const SqlParam& p : params)
        text.push_back(p ? win1250::decodeLossy(p->constData(), p->size()).toUtf8() : QByteArray());
    text.push_back(outsideCodePage().toUtf8());
    std::vector<const char*> bound;
    for (size_t i = 0; i < params.size(); ++i) bound.push_back(params[i] ? text[i].constData() : nullptr);
    bound.push_back(text.back().constData());
    const QByteArray sql = QStringLiteral("SELECT * FROM (%1) AS unreadable WHERE unreadable::text ~ $%2 LIMIT %3")
                               .arg(win1250::decodeLossy(statement.constData(), statement.size()))
                               .arg(bound.size())
                               .arg(kMostNamed)
                               .toUtf8();
    const PgResultPtr r(
        PQexecParams(conn.get(), sql.constData(), int(bound.size()), nullptr, bound.data(), nullptr, nullptr, 0));
    if (!r || PQresultStatus(r.get()) != PGRES_TUPLES_OK) return {};

    int codeColumn = PQfnumber(r.get(), "kod");
    if (codeColumn < 0) codeColumn = 0;
    QStringList found;
    for (int row = 0; row < PQntuples(r.get()); ++row) {
        QString character;
        for (int col = 0; col < PQnfields(r.get()) && character.isEmpty(); ++col)
            if (!PQgetisnull(r.get(), row, col))
                character = firstOutside(QString::fromUtf8(PQgetvalue(r.get(), row, col)));
        found << QStringLiteral("%1, %2 %3: %4")
                     .arg(table, QString::fromUtf8(PQfname(r.get(), codeColumn)),
                          QString::fromUtf8(PQgetvalue(r.get(), row, codeColumn)), character);
    }
    return found;
}

QString UnreadableText::message(const QString& table, const QStringList& records, const QString& serverText)
{
    QString text = QStringLiteral("A(z) %1 lista nem tölthető be: egy tárolt szövegben olyan karakter van, "
                                  "amelyet a Windows-1250 kódlap nem ismer. Javítsa az adatbázisban")
                       .arg(table);
    if (records.isEmpty()) return text + QStringLiteral(" ezt a szöveget. (Szerver: %1)").arg(serverText);
    text += records.size() >= kMostNamed ? QStringLiteral(" ezeket (és lehet, hogy továbbiakat) is:")
                                         : QStringLiteral(" ezeket:");
    for (const QString& r : records) text += u'\n' + r;
    return text;
}

std::optional<EZSQLException> UnreadableText::explain(const ServerAddress& address, const QString& table,
                                                      const QByteArray& statement, const std::vector<SqlParam>& params,
                                                      const EZSQLException& error)
{
    if (error.sqlState() != QLatin1String("22P05")) return std::nullopt;
    const QStringList records = find(address, table, statement, params);
    if (records.isEmpty()) return std::nullopt;
    return EZSQLException(message(table, records, error.message()), error.sqlState());
}
