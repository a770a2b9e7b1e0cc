#include "pairing/SuggestionLoader.h"

#include "db/Errors.h"
#include "db/ResultSet.h"
#include "db/TZConnection.h"
#include "db/Win1250.h"

#include <QThread>

#include <vector>

SuggestionLoader::SuggestionLoader(SuggestionSource source, QObject* parent)
    : QObject(parent), source_(std::move(source))
{
    qRegisterMetaType<std::shared_ptr<MatchIndex>>();
}

SuggestionLoader::~SuggestionLoader()
{
    stop_ = true;
    if (thread_) {
        thread_->wait();
        delete thread_;
    }
}

void SuggestionLoader::start()
{
    if (thread_) return;
    thread_ = QThread::create([this] { work(); });
    thread_->start(QThread::LowPriority);
}

bool SuggestionLoader::running() const { return thread_ && thread_->isRunning(); }

void SuggestionLoader::work()
{
    try {
        TZConnection connection;
        connection.setObjectName(QStringLiteral("SuggestionConnection"));
        connection.HostName = source_.host;
        connection.Port = source_.port;
        connection.Database = source_.database;
        connection.User = source_.user;
        connection.PassFile = source_.passFile;
        connection.Connect();
        emit progress(5);
        const ResultSet rows = connection.execute(source_.statement);
        connection.Disconnect();
        if (stop_) return;
        auto text = [&](int row, int col) {
            return col < rows.columns() && !rows.valueIsNull(row, col)
                       ? win1250::decode(rows.rawValue(row, col), rows.rawLength(row, col))
                       : QString();
        };
        std::vector<MatchRecord> records;
        records.reserve(static_cast<std::size_t>(rows.rows()));
        for (int r = 0; r < rows.rows(); ++r)
            records.push_back({text(r, 0).toInt(), text(r, 1), text(r, 2)});
        emit progress(20);
        auto index = std::make_shared<MatchIndex>(source_.kind);
        int last = 20;
        const bool built = index->build(records, [&](std::size_t done, std::size_t total) {
            const int percent = 20 + int(total ? 79 * done / total : 79);
            if (percent != last) {
                last = percent;
                emit progress(percent);
            }
            return !stop_.load();
        });
        if (!built || stop_) return;
        emit finished(index);
    } catch (const Exception& e) {
        if (!stop_) emit failed(e.message());
    } catch (const std::exception& e) {
        if (!stop_) emit failed(QString::fromLocal8Bit(e.what()));
    }
}
