#include "pairing/SuggestionLoader.h"

#include "db/Errors.h"
#include "db/SessionSetup.h"

#include <vector>

SuggestionLoader::SuggestionLoader(SuggestionSource source, QObject* parent)
    : QObject(parent), source_(std::move(source)),
      session_(worker_.session(source_, {QStringLiteral("velta-javaslatok"), BackgroundSession::Texts::WindowCodePage,
                                         SessionSetup::kLockTimeoutMs}))
{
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

void SuggestionLoader::work()
{
    try {
        session_.open();
        emit progress(5);
        std::vector<MatchRecord> records;
        session_.each(source_.statement, [&](const BackgroundRow& row) {
            const auto text = [&](int col) { return col < row.columns() ? row.strictText(col) : QString(); };
            records.push_back({int(row.integer(0)), text(1), text(2)});
        });
        session_.close();
        if (worker_.stopAsked()) return;
        emit progress(20);
        auto index = std::make_shared<MatchIndex>(source_.kind);
        int last = 20;
        const bool built = index->build(records, [&](std::size_t done, std::size_t total) {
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
