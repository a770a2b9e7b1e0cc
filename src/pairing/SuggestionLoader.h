#pragma once

#include "db/ServerAddress.h"
#include "matching/MatchIndex.h"
#include "pairing/WorkerThread.h"

#include <QObject>
#include <QString>

#include <memory>

// Where and what a suggestion index reads: the connection settings of the window's
// connection, and the statement that lists one side's unpaired records (code, name and,
// for items, type), which is the source list's statement without its name filter.
struct SuggestionSource : ServerAddress {
    QString statement;
    NameKind kind = NameKind::Partner;
};

// Reads the names on a background session of its own, in the window's code page as the list
// reads them, and builds the index on the worker's thread; the window's connection is never
// touched. Progress and the result come back as signals in the thread that made the loader.
class SuggestionLoader : public QObject {
    Q_OBJECT
public:
    explicit SuggestionLoader(SuggestionSource source, QObject* parent = nullptr);
    ~SuggestionLoader() override; // stops a build under way (its statement cancelled) and waits for its thread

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
    BackgroundSession& session_; // the worker's
};
