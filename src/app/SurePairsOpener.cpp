#include "app/SurePairsOpener.h"

#include "app/FailureReport.h"
#include "app/ProgressDisplay.h"
#include "app/SurePairsDialog.h"
#include "db/TZQuery.h"
#include "pairing/SurePairFinder.h"
#include "pairing/Workspace.h"

#include <QSettings>

SurePairsOpener::SurePairsOpener(QWidget& window, PairingHistory& history, ProgressDisplay& progress,
                                 VisibleWorkspace visible, Undo undo)
    : window_(window), history_(history), progress_(progress), visible_(std::move(visible)), undo_(std::move(undo))
{
}

void SurePairsOpener::open()
{
    if (SurePairsDialog* open = dialog()) {
        open->raise();
        open->activateWindow();
        return;
    }
    Workspace& workspace = visible_();
    TZQuery& mapping = *workspace.parts().mapping;
    mapping.PingServerAndReconnect();
    SurePairFinder::Found found = SurePairFinder::findWithRecords(*mapping.Connection(), workspace.design());
    std::vector<RecordPair> pairs = found.pairs;
    auto* dialog = new SurePairsDialog(workspace, history_, &window_);
    dialog->setWindowFlag(Qt::Window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setPairs(std::move(pairs));
    // The sure pairs show at once; the likely pairs follow from the background.
    dialog->findLikelyPairs(std::move(found), LikelyPairRule(likelyThreshold()));
    QObject::connect(dialog, &SurePairsDialog::undoRequested, &window_,
                     [this] { FailureReport::guarded([this] { undo_(); }); });
    // The lists read again once per write, not per batch.
    QObject::connect(dialog, &SurePairsDialog::written, &window_, [this, &workspace] {
        FailureReport::guarded(
            [this, &workspace] { progress_.recountAfter(workspace, [&] { workspace.reloadAll(); }); });
    });
    dialog->show();
}

double SurePairsOpener::likelyThreshold()
{
    return LikelyPairRule::thresholdFrom(QSettings(QStringLiteral("Velta"), QStringLiteral("egyesito")));
}

// Looked up among the window's children on each call, so no pointer can outlast a deleted dialog.
SurePairsDialog* SurePairsOpener::dialog() const
{
    // A closed dialog may wait for its deletion a little longer.
    for (SurePairsDialog* d : window_.findChildren<SurePairsDialog*>(QString(), Qt::FindDirectChildrenOnly))
        if (d->isVisible()) return d;
    return nullptr;
}
