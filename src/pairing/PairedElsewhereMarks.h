#pragma once

#include <QMetaObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QVariant>
#include <functional>

class QueryModel;

class TZQuery;

// The records of one source list that another operator has paired since the list
// was loaded. Their rows are shown greyed, still selectable, until the list is
// next loaded; an unpairing takes the mark away again. An unmarked row shows the look
// of the style underneath, when one is given (the decisions' marks).
class PairedElsewhereMarks {
public:
    PairedElsewhereMarks(TZQuery& list, QueryModel* model);
    ~PairedElsewhereMarks();
    PairedElsewhereMarks(const PairedElsewhereMarks&) = delete;
    PairedElsewhereMarks& operator=(const PairedElsewhereMarks&) = delete;

    void setUnderneath(std::function<QVariant(int row, int role)> style) { underneath_ = std::move(style); }

    void mark(int code);
    void unmark(int code);
    bool isMarkedRow(int row) const;
    const QSet<int>& codes() const { return codes_; }

private:
    void changed();

    QPointer<TZQuery> list_;
    QPointer<QueryModel> model_;
    QSet<int> codes_;
    std::function<QVariant(int row, int role)> underneath_;
    QMetaObject::Connection reset_;
};
