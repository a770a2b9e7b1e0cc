#include "db/UnreadableText.h"

#include "db/BackgroundSession.h"
#include "db/SessionSetup.h"
#include "db/Win1250.h"

#include <QStringList>
#include <algorithm>

namespace {

// A regular expression matching one character that Windows-1250 cannot hold.
QString outsideCodePage()
{
    // A negated class: what Windows-1250 can hold is listed, so everything else matches, including
    // characters above U+FFFF, which the loop never reaches. For example, U+0151 (ő) is added and
    // does not match, while U+00F5 (õ) is left out and does.
    QString cls = QStringLiteral("[^\\x01-\\x7f");
    for (char32_t cp = 0x80; cp < 0x10000; ++cp)
        if (win1250::canEncode(QChar(char16_t(cp)))) cls += QChar(char16_t(cp));
    cls += u']';
    return cls;
}

QString hex(char32_t cp)
{
    // Pads to at least four digits and never cuts: 0x151 gives 0151, 0x1F600 stays 1F600.
    return QString::number(quint32(cp), 16).toUpper().rightJustified(4, u'0');
}

// The first character of text that the code page cannot hold, as shown to the operator.
QString firstOutside(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c.unicode() != 0 && win1250::canEncode(c)) continue;
        char32_t cp = c.unicode();
        // Joins a surrogate pair so that the real code point is reported: D83D DE00 becomes
        // U+1F600 instead of U+D83D.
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
    // The statement and its values as text of a UTF-8 session; the pattern comes last.
    std::vector<std::optional<QByteArray>> values;
    for (const SqlParam& p : params)
        values.push_back(p ? std::optional(win1250::decodeLossy(p->constData(), p->size()).toUtf8()) : std::nullopt);
    values.push_back(outsideCodePage().toUtf8());
    const QString sql = QStringLiteral("SELECT * FROM (%1) AS unreadable WHERE unreadable::text ~ $%2 LIMIT %3")
                            .arg(win1250::decodeLossy(statement.constData(), statement.size()))
                            .arg(values.size())
                            .arg(kMostNamed);
    QStringList found;
    try {
        BackgroundSession session(address, {QStringLiteral("velta-olvashatatlan"), BackgroundSession::Texts::Utf8,
                                            SessionSetup::kLockTimeoutMs});
        session.open();
        session.each(sql, values, [&](const BackgroundRow& r) {
            const int codeColumn = std::max(r.column("kod"), 0);
            QString character;
            for (int col = 0; col < r.columns() && character.isEmpty(); ++col)
                if (!r.isNull(col)) character = firstOutside(r.text(col));
            found
                << QStringLiteral("%1, %2 %3: %4").arg(table, r.columnName(codeColumn), r.text(codeColumn), character);
        });
    } catch (const Exception&) {
        return {}; // the search itself failed: the server's own words stay
    }
    return found;
}

QString UnreadableText::message(const QString& table, const QStringList& records, const QString& serverText)
{
    QString text = QStringLiteral("A(z) %1 lista nem tölthető be: egy tárolt szövegben olyan karakter van, "
                                  "amelyet a Windows-1250 kódlap nem ismer. Javítsa az adatbázisban")
                       .arg(table);
    if (records.isEmpty()) return text + QStringLiteral(" ezt a szöveget. (Szerver: %1)").arg(serverText);
    // The query stops at kMostNamed rows, so a full list of ten may have been cut short and the
    // wording says that there may be more.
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
