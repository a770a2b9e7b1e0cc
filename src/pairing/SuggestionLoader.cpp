/*
 * Runs one query on a private connection in a worker thread and turns the rows into a MatchIndex.
 * work reports 5 once connected, 20 once the rows are converted and up to 99 during the build. It
 * ends with finished or failed, or with neither once it notices a stop request.
 */
#include "pairing/SuggestionLoader.h"

#include "db/Errors.h"
#include "db/ResultSet.h"
#include "db/TZConnection.h"
#include "pairing/StrictText.h"

#include <vector>

SuggestionLoader::SuggestionLoader(SuggestionSource source, QObject* parent)
    : QObject(parent), source_(std::move(source))
{
    // A signal queued to another thread has its arguments copied by Qt, which needs the type
    // registered.
    qRegisterMetaType<std::shared_ptr<MatchIndex>>();
}

SuggestionLoader::~SuggestionLoader()
{
    worker_.stop();
}

void SuggestionLoader::start()
{
    worker_.start([this] { work(); });
}

bool SuggestionLoader::running() const
{
    return worker_.running();
}

void SuggestionSource::connect(TZConnection& connection, const QString& name) const
{
    connection.setObjectName(name);
    connection.setAddress(*this);
    connection.Connect();
}

void SuggestionLoader::work()
{
    try {
        TZConnection connection;
        source_.connect(connection, QStringLiteral("SuggestionConnection"));
        emit progress(5);
        const ResultSet rows = connection.execute(source_.statement);
        // The rows are read from memory from here on, so the connection need not stay open during
        // the build.
        connection.Disconnect();
        if (worker_.stopAsked()) return;
        // Partner statements return two columns, so their third text reads as empty.
        auto text = [&](int row, int col) { return col < rows.columns() ? strictText(rows, row, col) : QString(); };
        std::vector<MatchRecord> records;
        records.reserve(static_cast<std::size_t>(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r) records.push_back({text(r, 0).toInt(), text(r, 1), text(r, 2)});
        emit progress(20);
        auto index = std::make_shared<MatchIndex>(source_.kind);
        int last = 20;
        const bool built = index->build(records, [&](std::size_t done, std::size_t total) {
            // With 50 of 200 done, 79 * 50 / 200 is 19 in whole numbers and 39 is reported. A
            // total of 0 gives 99 instead of a division by zero.
            const int percent = 20 + int(total ? 79 * done / total : 79);
            if (percent != last) {
                last = percent;
                emit progress(percent);
            }
            return !worker_.stopAsked();
        });
        if (!built || worker_.stopAsked()) return;
        emit finished(index);
    } catch (const Exception& e) {
        if (!worker_.stopAsked()) emit failed(e.message());
    } catch (const std::exception& e) {
        if (!worker_.stopAsked()) emit failed(QString::fromLocal8Bit(e.what()));
    }
}
