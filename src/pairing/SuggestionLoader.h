#pragma once

#include "db/ServerAddress.h"
#include "matching/MatchIndex.h"
#include "pairing/WorkerThread.h"

#include <QObject>
#include <QString>

#include <memory>

class TZConnection;

// Where and what a suggestion index reads: the connection settings of the window's
// connection, and the statement that lists one side's unpaired records (code, name and,
// for items, type), which is the source list's statement without its name filter.
struct SuggestionSource : ServerAddress {
    QString statement;
    NameKind kind = NameKind::Partner;

    // Connects `connection` (named `name` in the log) with these settings.
    void connect(TZConnection& connection, const QString& name) const;
};

// Reads the names on a short-lived connection of its own in a background thread and builds
// the index there; the window's connection is never touched. Progress and the result come
// back as signals in the thread that made the loader.
class SuggestionLoader : public QObject {
    Q_OBJECT
public:
    explicit SuggestionLoader(SuggestionSource source, QObject* parent = nullptr);
    ~SuggestionLoader() override; // stops a build under way and waits for its thread

    void start();
    bool running() const;

signals:
    void progress(int percent);
    void finished(std::shared_ptr<MatchIndex> index);
    void failed(const QString& message);

private:
    void work();

    SuggestionSource source_;
    WorkerThread worker_;
};
