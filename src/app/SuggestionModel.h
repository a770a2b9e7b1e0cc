#pragma once

#include "matching/MatchCandidate.h"

#include <QAbstractTableModel>

#include <vector>

struct PairFeatures;

// Why a candidate is or is not the record's counterpart, as the window shows it: the
// candidate's name with the words the record's name does not explain in bold, and the clashes
// that tell two firms or items apart.
struct SuggestionExplanation {
    QString markedName; // rich text; empty: the name as it is
    QString clashes;    // "forma", "szám", "szó" joined by ", "; empty: none

    // The clashes the comparisons of a pair show: different company forms, numbers that clash
    // or stand on one side only, a word of the data (a surname, a trade, a place) on one side only.
    static QString clashesOf(const PairFeatures& features);
};

// The ranked candidates of the suggestion window: score, code, name and, for items, type, then
// the clashes ("eltérés"). Rows are numbered 1 to 9 in the vertical header: the digit that
// pairs with the row's candidate.
class SuggestionModel : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int MarkedRole = Qt::UserRole + 1;
    // Candidates a digit reaches.
    static constexpr int kNumbered = 9;

    explicit SuggestionModel(QObject* parent = nullptr);

    void setCandidates(std::vector<MatchCandidate> candidates, bool withType,
                       std::vector<SuggestionExplanation> explained = {});
    const std::vector<MatchCandidate>& candidates() const { return candidates_; }
    const std::vector<SuggestionExplanation>& explanations() const { return explained_; }
    bool withType() const { return withType_; }
    int nameColumn() const { return 2; }
    int clashColumn() const { return withType_ ? 4 : 3; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    std::vector<MatchCandidate> candidates_;
    std::vector<SuggestionExplanation> explained_;
    bool withType_ = false;
};
