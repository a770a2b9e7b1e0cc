#pragma once

#include "matching/NameNormalizer.h"

#include <QString>

#include <utility>
#include <vector>

// A record set of the evaluation: two sides of names and the true pairs between them
// (as positions in a and b). Side b is the one indexed; side a's names are the queries.
struct EvalSet {
    QString name;
    NameKind kind{NameKind::Partner};
    std::vector<QString> a;
    std::vector<QString> b;
    std::vector<std::pair<std::size_t, std::size_t>> pairs;
    // Every true pair is listed (generated sets): a record of a in no pair has no counterpart.
    // Public sets list the pairs someone checked, and their other records may still have one.
    bool complete{false};

    // A folder with tableA.csv, tableB.csv (id,name) and matches.csv (tableA_id,tableB_id);
    // a file "kind" whose first line is "item" selects the item rules ("partner" the partner
    // rules; without it a folder named for articles, items or products is items), a second line
    // "complete" says every true pair is listed. Throws std::runtime_error.
    static EvalSet readFolder(const QString& dir);
    // The three files named one by one (partner rules unless told otherwise).
    static EvalSet readFiles(const QString& tableA, const QString& tableB, const QString& matches);
    // Made by reversed() from another set.
    bool turnedRound{false};

    // The same set the other way round: b's names are the queries and a is indexed ("<name>~ba").
    EvalSet reversed() const;
    // The name of the set this one was turned round from, or its own.
    QString source() const { return name.section(u'~', 0, 0); }
    // Adds a record of a generated set by roll (0 to 99): below 75 to both sides as a true pair,
    // side a holding copy(), the record as another system wrote it; below 85 only that copy, on
    // side a; otherwise only the original, on side b. copy is called only where it is used.
    template <typename Copy>
    void addGenerated(int roll, const QString& original, Copy copy)
    {
        if (roll < 75) {
            pairs.emplace_back(a.size(), b.size());
            a.push_back(copy());
            b.push_back(original);
        } else if (roll < 85) {
            a.push_back(copy());
        } else {
            b.push_back(original);
        }
    }
    // Writes the same files (ids a1.., b1..). Throws std::runtime_error.
    void writeFolder(const QString& dir) const;
};
