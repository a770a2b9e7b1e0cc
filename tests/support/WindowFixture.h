#pragma once

#include "app/TForm1.h"
#include "db/ServerAddress.h"

class DBGrid;

#include <QMap>
#include <QMessageBox>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace testsupport {

class TestDatabase;

// Collects what the window's default failure handler would show, instead of a message box.
// Collectors nest: the newest one alive receives every failure (with two windows in one
// test, the second window's collector), and the one before it takes over when it ends.
class FailureCollector {
public:
    FailureCollector();
    ~FailureCollector();
    FailureCollector(const FailureCollector&) = delete;
    FailureCollector& operator=(const FailureCollector&) = delete;
    QStringList messages;

private:
    FailureCollector* previous_ = nullptr;
};

// The real main window on a test database: central host 127.0.0.1 on the test
// server's port, the test password file. By default the refresh timer is
// stopped and one refresh cycle has run, as it would 500 ms after start.
class WindowFixture {
public:
    explicit WindowFixture(const TestDatabase& db, bool runFirstCycle = true);
    ~WindowFixture();

    TForm1& form() { return *form_; }
    template <class T>
    T* control(const QString& name) const
    {
        return form_->control<T>(name);
    }

    // One refresh cycle, its failures collected.
    void refresh();
    // Types text into a search box (replacing what it held) through real key events; Enter optional.
    void type(const QString& edit, const QString& text, bool pressEnter);
    void pressEnter(const QString& edit);
    // A mouse click inside the button's clickable area (for radio buttons and
    // check boxes that is the indicator, not the middle of the control).
    void click(const QString& button);
    // A mouse click on one cell of a grid (row and column as the model numbers them).
    void clickCell(const QString& grid, int row, int column);
    // Types into a grid's current cell as an operator does: the first key opens the cell
    // editor, the rest go to the editor, Enter stores the text.
    static void typeInCell(DBGrid* grid, const QString& text);
    // Ctrl+Delete in a grid.
    void pressCtrlDelete(const QString& grid);
    // The texts of one column of a grid, top to bottom, as the grid shows them.
    QStringList gridColumn(const QString& grid, const QString& field) const;
    QString label(const QString& name) const;
    // The progress label once the counts the window asked for have come back.
    QString progressLabel();
    // What a message box showed before it was answered.
    struct SeenMessageBox {
        bool seen = false;
        QString title;
        QString text;
        QMessageBox::Icon icon = QMessageBox::NoIcon;
        QMessageBox::StandardButtons buttons;
        // Each button's text as shown ("&" marking its Alt key), and the default button's.
        QMap<QMessageBox::StandardButton, QString> buttonTexts;
        QString defaultButtonText;
    };
    // Answers the next modal message box (e.g. "Delete record?") with this button, within
    // 30 seconds; the result is filled in when the box has been seen. With a condition the
    // box stays open until the condition holds (or the 30 seconds are over).
    static std::shared_ptr<SeenMessageBox> answerNextMessageBox(QMessageBox::StandardButton button,
                                                                std::function<bool()> when = {});

    const QStringList& failures() const { return failures_.messages; }
    void clearFailures() { failures_.messages.clear(); }

    // The six queries in the order of the refresh cycle.
    std::vector<TZQuery*> queriesInCycleOrder() const;

private:
    FailureCollector failures_;
    std::unique_ptr<TForm1> form_;
};

// Settings that point the window at a test database.
ConnectionSettings settingsFor(const TestDatabase& db);
// Where a session beside the window connects to reach that database (as settingsFor says).
ServerAddress addressFor(const TestDatabase& db);

// A TCP port on 127.0.0.1 where nothing listens (taken from the system and released again).
int portWithoutServer();

} // namespace testsupport
