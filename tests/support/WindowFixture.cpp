#include "support/WindowFixture.h"

#include "app/DBGrid.h"
#include "app/FailureReport.h"
#include "db/TZQuery.h"
#include "support/TestDatabase.h"
#include "support/TestServer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDeadlineTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

namespace {
FailureCollector* g_collector = nullptr;
}

// Remembers the collector it displaces. The sink looks up g_collector at each call instead of
// capturing this, so one installed sink follows whichever collector is current.
FailureCollector::FailureCollector() : previous_(g_collector)
{
    g_collector = this;
    FailureReport::setSink([](const QString& m) { g_collector->messages << m; });
}

// Collectors have to end in reverse order of creation, as scoped objects do, because each one
// simply restores its predecessor. When the outermost ends, an empty sink is set.
FailureCollector::~FailureCollector()
{
    g_collector = previous_;
    if (!g_collector) FailureReport::setSink({});
}

ConnectionSettings settingsFor(const TestDatabase& db)
{
    ConnectionSettings s;
    s.centralHost = server().host;
    s.port = server().port;
    s.passFile = server().passfile;
    s.database = db.name();
    return s;
}

ServerAddress addressFor(const TestDatabase& db)
{
    const ConnectionSettings s = settingsFor(db);
    ServerAddress a;
    a.host = s.centralHost;
    a.port = s.port;
    a.database = s.database;
    a.passFile = s.passFile;
    return a;
}

// failures_ is declared before form_, so collecting starts before the window is constructed and
// ends after it is destroyed.
WindowFixture::WindowFixture(const TestDatabase& db, bool runFirstCycle)
    : form_(std::make_unique<TForm1>(settingsFor(db)))
{
    form_->show();
    if (runFirstCycle) {
        // Stopped first, so that later cycles run only when the test calls refresh(), not whenever
        // events are processed.
        form_->Timer1->stop();
        refresh();
    }
}

WindowFixture::~WindowFixture() = default;

void WindowFixture::refresh()
{
    FailureReport::guarded([this] { form_->Timer1Timer(); });
}

void WindowFixture::type(const QString& edit, const QString& text, bool enter)
{
    auto* box = control<QLineEdit>(edit);
    box->setFocus();
    box->selectAll();
    // The explicit Delete matters for an empty text: no key follows that would replace the
    // selection, and the box must still end up empty.
    QTest::keyClick(box, Qt::Key_Delete);
    for (const QChar ch : text) {
        // QTest knows key codes for ASCII only; other letters (ő, ű) arrive as text alone.
        if (ch.unicode() > 0x20 && ch.unicode() < 0x7f)
            QTest::keyClick(box, char(ch.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, box, ch == u' ' ? Qt::Key_Space : Qt::Key_unknown, QString(ch),
                                Qt::NoModifier);
    }
    if (enter) QTest::keyClick(box, Qt::Key_Return);
}

void WindowFixture::pressEnter(const QString& edit)
{
    QTest::keyClick(control<QLineEdit>(edit), Qt::Key_Return);
}

void WindowFixture::click(const QString& button)
{
    auto* b = control<QAbstractButton>(button);
    // The centre can miss: in a radio button 200 pixels wide whose label ends at 80, x = 100 is
    // beyond the text.
    QPoint at = b->rect().center();
    // A radio button or check box takes clicks on its indicator and its text only.
    QStyleOptionButton option;
    option.initFrom(b);
    if (qobject_cast<QRadioButton*>(b))
        at = b->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &option, b).center();
    else if (qobject_cast<QCheckBox*>(b))
        at = b->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, b).center();
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, at);
}

void WindowFixture::clickCell(const QString& grid, int row, int column)
{
    auto* g = control<DBGrid>(grid);
    const QModelIndex index = g->model()->index(row, column);
    if (!index.isValid()) throw std::runtime_error("no such cell in " + grid.toStdString());
    // visualRect() is relative to the viewport, so a cell scrolled out of view has to be brought
    // in before its centre can be clicked.
    g->scrollTo(index);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, Qt::NoModifier, g->visualRect(index).center());
}

// The ASSERT macros return from this function only; the caller carries on and has to check for a
// fatal failure itself. For "ab1", "a" goes to the grid and opens the editor, then "b" and "1" go
// to the editor.
void WindowFixture::typeInCell(DBGrid* g, const QString& text)
{
    ASSERT_FALSE(text.isEmpty());
    g->setFocus();
    const QChar first = text.front();
    QTest::sendKeyEvent(QTest::Click, g, Qt::Key(first.toUpper().unicode()), QString(first), Qt::NoModifier);
    ASSERT_TRUE(g->isEditing());
    QLineEdit* editor = nullptr;
    // Only a visible line edit counts, since a closed editor can stay a child of the viewport
    // until its deferred deletion.
    for (auto* e : g->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_NE(editor, nullptr);
    for (const QChar ch : text.mid(1))
        QTest::sendKeyEvent(QTest::Click, editor, Qt::Key(ch.toUpper().unicode()), QString(ch), Qt::NoModifier);
    ASSERT_EQ(editor->text(), text);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor hands its text over from the event loop.
    QApplication::processEvents();
    ASSERT_FALSE(g->isEditing());
}

void WindowFixture::pressCtrlDelete(const QString& grid)
{
    auto* g = control<DBGrid>(grid);
    g->setFocus();
    QTest::keyClick(g, Qt::Key_Delete, Qt::ControlModifier);
}

std::vector<TZQuery*> WindowFixture::queriesInCycleOrder() const
{
    const TForm1& f = *form_;
    return {f.ZQuery_tetel_kodok, f.ZQuery_tetel_3,   f.ZQuery_tetel_4,
            f.ZQuery_partner,     f.ZQuery_partner_3, f.ZQuery_partner_4};
}

QStringList WindowFixture::gridColumn(const QString& grid, const QString& field) const
{
    const auto* g = control<DBGrid>(grid);
    const QAbstractItemModel* m = g->model();
    // Matches the header text exactly. An unknown field yields an empty list, just like a grid
    // without rows.
    int col = -1;
    for (int c = 0; c < m->columnCount(); ++c)
        if (m->headerData(c, Qt::Horizontal).toString() == field) col = c;
    QStringList out;
    if (col < 0) return out;
    for (int r = 0; r < m->rowCount(); ++r) out << m->index(r, col).data().toString();
    return out;
}

QString WindowFixture::label(const QString& name) const
{
    return control<QLabel>(name)->text();
}

QString WindowFixture::progressLabel()
{
    // The counts run beside the window; a minute without their answer is a fault, not slowness.
    const QDeadlineTimer deadline(60000);
    while (form_->progressCounting() && !deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    QApplication::processEvents();
    EXPECT_FALSE(form_->progressCounting()) << "the progress counts did not come back";
    return label(QStringLiteral("Label_parositva"));
}

std::shared_ptr<WindowFixture::SeenMessageBox> WindowFixture::answerNextMessageBox(QMessageBox::StandardButton button,
                                                                                   std::function<bool()> when)
{
    auto seen = std::make_shared<SeenMessageBox>();
    auto* timer = new QTimer;
    timer->setInterval(20);
    const QDeadlineTimer deadline(30000);
    QObject::connect(timer, &QTimer::timeout, [timer, button, seen, deadline, when] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(w);
            if (box && box->isVisible()) {
                if (when && !when() && !deadline.hasExpired()) return;
                timer->stop();
                timer->deleteLater();
                seen->seen = true;
                seen->title = box->windowTitle();
                seen->text = box->text();
                seen->icon = box->icon();
                seen->buttons = box->standardButtons();
                for (QAbstractButton* b : box->buttons()) seen->buttonTexts.insert(box->standardButton(b), b->text());
                if (box->defaultButton()) seen->defaultButtonText = box->defaultButton()->text();
                QAbstractButton* answer = box->button(button);
                if (answer)
                    QTest::mouseClick(answer, Qt::LeftButton);
                else
                    box->reject();
                return;
            }
        }
        if (deadline.hasExpired()) {
            timer->stop();
            timer->deleteLater();
        }
    });
    timer->start();
    return seen;
}

int portWithoutServer()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) throw std::runtime_error("socket() failed");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() then writes the chosen one into
    // address.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    const bool ok = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                    ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0;
    ::close(fd);
    if (!ok) throw std::runtime_error("no free port on 127.0.0.1");
    // The port is stored in network byte order: 40000 is held as bytes 9C 40, which a
    // little-endian machine would read as 16540 without the conversion.
    return ntohs(address.sin_port);
}

} // namespace testsupport
