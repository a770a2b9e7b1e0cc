#include "EvalSet.h"

#include "CsvTable.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <stdexcept>

namespace {

QString csvField(const QString& text)
{
    // A field goes out bare unless it holds a comma, a quote or a line feed. For example 5" cső is
    // written as "5"" cső", which CsvTable::parse() reads back unchanged.
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n')) return text;
    QString quoted = text;
    quoted.replace(QStringLiteral("\""), QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

void writeText(const QString& path, const QString& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text.toUtf8()) < 0)
        throw std::runtime_error(QStringLiteral("cannot write %1: %2").arg(path, file.errorString()).toStdString());
}

// A folder without a kind of its own: articles, items and products are items, anything else
// (partners, firms, names) partners.
QString kindByName(const QString& folder)
{
    static const QRegularExpression items(QStringLiteral("(^|[^a-z])(articles?|items?|products?)([^a-z]|$)"));
    return items.match(folder.toLower()).hasMatch() ? QStringLiteral("item") : QStringLiteral("partner");
}

} // namespace

EvalSet EvalSet::readFolder(const QString& dir)
{
    const QDir d(dir);
    EvalSet set = readFiles(d.filePath("tableA.csv"), d.filePath("tableB.csv"), d.filePath("matches.csv"));
    set.name = QFileInfo(dir).fileName();
    QFile kindFile(d.filePath("kind"));
    QString kind;
    if (kindFile.open(QIODevice::ReadOnly)) {
        const QStringList lines = QString::fromUtf8(kindFile.readAll()).split(u'\n');
        kind = lines.value(0).trimmed();
        set.complete = lines.value(1).trimmed() == "complete";
    }
    if (kind.isEmpty()) kind = kindByName(set.name);
    if (kind == "item") set.kind = NameKind::Item;
    return set;
}

EvalSet EvalSet::readFiles(const QString& tableA, const QString& tableB, const QString& matches)
{
    const CsvTable a = CsvTable::read(tableA);
    const CsvTable b = CsvTable::read(tableB);
    const CsvTable m = CsvTable::read(matches);
    EvalSet set;
    set.name = QFileInfo(tableA).dir().dirName();
    QHash<QString, std::size_t> posA;
    QHash<QString, std::size_t> posB;
    const qsizetype aId = a.requireColumn("id");
    const qsizetype aName = a.requireColumn("name");
    for (const QStringList& row : a.rows()) {
        // The size before the append is the position of the new record. If an id occurs twice,
        // both names stay on the side, but pairs refer to the later one.
        posA.insert(row.value(aId).trimmed(), set.a.size());
        set.a.push_back(row.value(aName));
    }
    const qsizetype bId = b.requireColumn("id");
    const qsizetype bName = b.requireColumn("name");
    for (const QStringList& row : b.rows()) {
        posB.insert(row.value(bId).trimmed(), set.b.size());
        set.b.push_back(row.value(bName));
    }
    const qsizetype mA = m.requireColumn("tableA_id");
    const qsizetype mB = m.requireColumn("tableB_id");
    for (const QStringList& row : m.rows()) {
        const QString idA = row.value(mA).trimmed();
        const QString idB = row.value(mB).trimmed();
        // An unknown id must stop the read, since value() would return 0 for it and tie the pair
        // to the first record.
        if (!posA.contains(idA) || !posB.contains(idB))
            throw std::runtime_error(
                QStringLiteral("%1: pair %2,%3 names a record that is not there").arg(matches, idA, idB).toStdString());
        set.pairs.emplace_back(posA.value(idA), posB.value(idB));
    }
    return set;
}

void EvalSet::writeFolder(const QString& dir) const
{
    if (!QDir().mkpath(dir)) throw std::runtime_error(QStringLiteral("cannot make %1").arg(dir).toStdString());
    const QDir d(dir);
    QString ta = QStringLiteral("id,name\n");
    // Ids count from 1, so position 0 becomes a1. The name goes in with the last arg(), so a "%1"
    // inside it stays plain text.
    for (std::size_t i = 0; i < a.size(); ++i) ta += QStringLiteral("a%1,%2\n").arg(i + 1).arg(csvField(a[i]));
    QString tb = QStringLiteral("id,name\n");
    for (std::size_t i = 0; i < b.size(); ++i) tb += QStringLiteral("b%1,%2\n").arg(i + 1).arg(csvField(b[i]));
    QString tm = QStringLiteral("tableA_id,tableB_id\n");
    for (const auto& [i, j] : pairs) tm += QStringLiteral("a%1,b%2\n").arg(i + 1).arg(j + 1);
    writeText(d.filePath("tableA.csv"), ta);
    writeText(d.filePath("tableB.csv"), tb);
    writeText(d.filePath("matches.csv"), tm);
    writeText(d.filePath("kind"), (kind == NameKind::Item ? QStringLiteral("item\n") : QStringLiteral("partner\n")) +
                                      (complete ? QStringLiteral("complete\n") : QString()));
}

EvalSet EvalSet::reversed() const
{
    EvalSet r;
    // source() cuts the name at the first "~", so turning a set round again does not add a second
    // "~ba".
    r.name = source() + QStringLiteral("~ba");
    r.kind = kind;
    r.a = b;
    r.b = a;
    r.pairs.reserve(pairs.size());
    for (const auto& [i, j] : pairs) r.pairs.emplace_back(j, i);
    r.complete = complete;
    r.turnedRound = true;
    return r;
}
