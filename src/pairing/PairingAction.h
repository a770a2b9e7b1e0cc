#pragma once

#include <QString>
#include <functional>

class TZQuery;
struct WorkspaceSpec;

// Stores the pair of the current billing row and the current logistics row:
// older mapping rows of either code go, the new pair is inserted, and both
// source lists are reloaded. The deletions and the insert take effect together
// or not at all, and pairings that touch the same codes wait for each other.
class PairingAction {
public:
    using ExecSql = std::function<bool(const QString&)>;

    PairingAction(const WorkspaceSpec& design, TZQuery& billing, TZQuery& logistics, TZQuery& mapping, ExecSql exec);
    void run();

private:
    void requireCurrentRows() const;
    QString codeColumn(int side) const;   // the mapping table's code column of one side

    const WorkspaceSpec& design_;
    TZQuery& billing_;
    TZQuery& logistics_;
    TZQuery& mapping_;
    ExecSql exec_;
};
