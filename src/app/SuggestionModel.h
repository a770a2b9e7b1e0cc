/*
 * Declares the table model that holds the suggestion window's candidates and hands them out both
 * as cells and as a plain vector.
 */
#pragma once

#include "matching/MatchCandidate.h"

#include <QAbstractTableModel>

#include <vector>

// The ranked candidates of the suggestion window: score, code, name and, for items, type.
class SuggestionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit SuggestionModel(QObject* parent = nullptr);

    void setCandidates(std::vector<MatchCandidate> candidates, bool withType);
    // View row r is element r of this vector, which is how a selected row is turned back into a
    // code; setCandidates() replaces the contents.
    const std::vector<MatchCandidate>& candidates() const { return candidates_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MatchCandidate> candidates_;
    bool withType_ = false;
};
