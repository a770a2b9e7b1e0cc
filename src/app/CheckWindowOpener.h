#pragma once

class CheckWindow;
class WorkspaceWindow;
class FindingLocator;

#include <memory>

// F4 and "ellenőrzés (F4)": the check window of the main window, reading from the server and
// database the window is connected to; a check starts as it opens. When it is open already it
// comes to the front.
class CheckWindowOpener {
public:
    explicit CheckWindowOpener(WorkspaceWindow& form);
    ~CheckWindowOpener();

    void open();
    CheckWindow* window() const; // nullptr when none is on screen

private:
    WorkspaceWindow& form_;
    std::unique_ptr<FindingLocator> locator_;
};
