#include "app/CheckWindowOpener.h"

#include "app/CheckWindow.h"
#include "app/FindingLocator.h"
#include "app/WorkspaceWindow.h"
#include "db/Errors.h"

#include <QWidget>

CheckWindowOpener::CheckWindowOpener(WorkspaceWindow& form)
    : form_(form), locator_(std::make_unique<FindingLocator>(form))
{
}
CheckWindowOpener::~CheckWindowOpener() = default;

void CheckWindowOpener::open()
{
    if (CheckWindow* open = window()) {
        open->raise();
        open->activateWindow();
        return;
    }
    // The location chosen in the window, as its next connect would take it.
    auto* w = new CheckWindow(
        form_.chosenServerAddress(),
        [this](const Finding& f) {
            try {
                return locator_->select(f);
            } catch (const Exception& e) {
                return QStringLiteral("A sor most nem kereshető meg: %1").arg(e.message());
            }
        },
        &form_.widget());
    w->setWindowFlag(Qt::Window);
    w->setAttribute(Qt::WA_DeleteOnClose);
    w->show();
    w->runCheck();
}

CheckWindow* CheckWindowOpener::window() const
{
    for (CheckWindow* w : form_.widget().findChildren<CheckWindow*>(QString(), Qt::FindDirectChildrenOnly))
        if (w->isVisible()) return w;
    return nullptr;
}
