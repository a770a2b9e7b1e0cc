// Pictures for the operator's guide (docs/kezelesi-utmutato.md), taken from the real window on
// the demo data as a new operator's first minutes go: the main window, Ctrl+B and its groups,
// F3 and the work queue's keys in the suggestion window, the list with a decided record, F4 and
// the export.
//
//   velta_guide_shots OUT_DIR EXPORT_DIR
//
// The window reads its settings as always ($XDG_CONFIG_HOME/Velta/egyesito.conf); the script
// tools/guide-screenshots.sh points them at a throwaway server holding the demo data. Each
// picture is QWidget::grab of one window, saved as OUT_DIR/<name>.png; the program names every
// file it saves and ends with status 1 when a window did not come or did not finish in time.
#include "app/CheckWindow.h"
#include "app/DBGrid.h"
#include "app/FailureReport.h"
#include "app/QtCatalogue.h"
#include "app/SuggestionController.h"
#include "app/SuggestionModel.h"
#include "app/SuggestionWindow.h"
#include "app/SurePairsDialog.h"
#include "app/SurePairsModel.h"
#include "app/TForm1.h"
#include "db/TZQuery.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <stdexcept>

namespace {

QString g_outDir;
QStringList g_failures;

// Lets the window and its background work run until the condition holds; a minute without it is
// a fault of the run, not slowness.
void waitUntil(const char* what, const std::function<bool()>& condition, int ms = 60000)
{
    const QDeadlineTimer deadline(ms);
    while (!condition()) {
        if (deadline.hasExpired()) throw std::runtime_error(std::string("did not happen in time: ") + what);
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    }
    QApplication::processEvents();
}

// A moment for the queries a key started and for the repaint.
void settle(int ms = 600)
{
    const QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
}

void save(QWidget* window, const QString& name)
{
    if (!window || !window->isVisible()) throw std::runtime_error("no window to save as " + name.toStdString());
    settle(200);
    const QString file = QDir(g_outDir).filePath(name + QStringLiteral(".png"));
    // A palette of 256 colours keeps the committed pictures small; the windows use few colours.
    const QImage picture = window->grab().toImage().convertToFormat(QImage::Format_Indexed8, Qt::AvoidDither);
    if (!picture.save(file, nullptr, 0)) throw std::runtime_error("could not save " + file.toStdString());
    std::printf("guide-shots: %s\n", qPrintable(file));
}

void key(QWidget* target, Qt::Key k, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    target->activateWindow();
    (void)QTest::qWaitForWindowActive(target->window(), 2000);
    target->setFocus();
    QTest::keyClick(target, k, modifiers);
    QApplication::processEvents();
}

// Every question of the guard the queue brings is answered "Igen" until stopAnswering.
QTimer* g_answer = nullptr;

void answerAllQuestions()
{
    g_answer = new QTimer;
    g_answer->setInterval(20);
    QObject::connect(g_answer, &QTimer::timeout, [] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || box->objectName() != QStringLiteral("Kerdes_javaslat_or")) return;
        if (QAbstractButton* b = box->button(QMessageBox::Yes)) b->click();
    });
    g_answer->start();
}

void stopAnswering()
{
    delete g_answer;
    g_answer = nullptr;
}

// A refresh cycle as the window's timer runs it, until both workspaces' progress is counted.
void refresh(TForm1& form)
{
    FailureReport::guarded([&] { form.Timer1Timer(); });
    waitUntil("the progress count", [&] { return !form.progressCounting(); });
}

void run(TForm1& form, const QString& exportDir)
{
    form.Timer1->stop();
    refresh(form);

    // The partner page: Ctrl+B in its billing list.
    auto* pages = form.control<QTabWidget>(QStringLiteral("PageControl1"));
    QTabBar* bar = pages->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
    settle();
    save(&form, QStringLiteral("01-foablak"));

    auto* billing = form.control<DBGrid>(QStringLiteral("DBGrid2"));
    key(billing, Qt::Key_B, Qt::ControlModifier);
    waitUntil("the sure pairs window", [&] { return form.surePairsDialog() && form.surePairsDialog()->isVisible(); });
    SurePairsDialog* sure = form.surePairsDialog();
    waitUntil(
        "the likely pairs search", [&] { return !sure->isSearching(); }, 180000);
    settle();
    save(sure, QStringLiteral("02-biztos-parok"));

    auto* sureGrid = sure->findChild<QTableView*>(QStringLiteral("Grid_biztos_parok"));
    key(sureGrid, Qt::Key_Return, Qt::ControlModifier);
    waitUntil(
        "the sure pairs write", [&] { return !sure->isWriting(); }, 180000);
    settle(1500);
    sure->close();
    settle();
    refresh(form);

    // F3: the suggestion window on the billing list's current record.
    key(billing, Qt::Key_F3);
    SuggestionWindow* suggestions = form.suggestions().window();
    if (!suggestions) throw std::runtime_error("F3 opened no suggestion window");
    waitUntil("the candidates", [&] {
        return suggestions->isVisible() && suggestions->statusLabel()->text().isEmpty() &&
               !suggestions->model()->candidates().empty();
    });
    settle();
    save(suggestions, QStringLiteral("05-javaslatok"));

    // The queue as an operator works it: the digit of the record's counterpart, N on a record
    // that has none, S once; each guard question answered "Igen" (only a true counterpart's digit
    // is pressed). The demo data name one partner by billing code 1000 + i and logistics code
    // 200000 + (i * 7919) % 10007; partners up to 600 are on the billing side only.
    auto* billingRows = form.ZQuery_partner_3;
    const auto shownCode = [&] {
        return billingRows->Active() && billingRows->RecNo() >= 0 ? billingRows->FieldAsInteger(QStringLiteral("kod"))
                                                                  : 0;
    };
    const auto ready = [&](int code3) {
        return code3 != 0 && suggestions->recordLabel()->text().contains(QStringLiteral(" %1: ").arg(code3)) &&
               suggestions->statusLabel()->text().isEmpty();
    };
    answerAllQuestions();
    int noCounterpart = 0, later = 0;
    bool pairedShot = false;
    for (int step = 0; !(noCounterpart && later); ++step) {
        if (step == 300) throw std::runtime_error("the queue offered no record without a counterpart");
        int code3 = 0;
        waitUntil("the queue's next record", [&] { return ready(code3 = shownCode()); });
        const int entity = code3 - 1000;
        int row = -1;
        if (entity > 600) {
            const int counterpart = 200000 + (entity * 7919) % 10007;
            const auto& candidates = suggestions->model()->candidates();
            for (int i = 0; i < int(candidates.size()) && i < 9; ++i)
                if (candidates[size_t(i)].code == counterpart) row = i;
        }
        const QString before = suggestions->decisionLabel()->text();
        if (row >= 0) {
            key(suggestions->view(), Qt::Key(Qt::Key_1 + row));
        } else if (entity <= 600 && !noCounterpart) {
            key(suggestions->view(), Qt::Key_N);
            noCounterpart = code3;
        } else {
            key(suggestions->view(), Qt::Key_S);
            later = code3;
        }
        waitUntil("the decision", [&] { return suggestions->decisionLabel()->text() != before; });
        settle();
        if (!pairedShot && row >= 0) {
            pairedShot = true;
            save(suggestions, QStringLiteral("06-javaslatok-dontes-utan"));
        } else if (noCounterpart == code3) {
            save(suggestions, QStringLiteral("07-javaslatok-nincs-parja"));
        }
    }
    stopAnswering();

    // The billing list with the record decided "nincs párja" in view, its row marked.
    refresh(form);
    settle(1500);
    const int kod = billingRows->fieldIndex(QStringLiteral("kod"));
    for (int row = 0; row < billingRows->RecordCount(); ++row)
        if (billingRows->integer(row, kod) == noCounterpart)
            billing->scrollTo(billing->model()->index(row, 0), QAbstractItemView::PositionAtCenter);
    settle();
    save(&form, QStringLiteral("08-lista-dontessel"));
    suggestions->close();
    settle();

    // F4: the check, then the export into EXPORT_DIR as "exportálás" writes it.
    key(&form, Qt::Key_F4);
    waitUntil("the check window", [&] { return form.checkWindow() && form.checkWindow()->isVisible(); });
    CheckWindow* check = form.checkWindow();
    waitUntil(
        "the check", [&] { return !check->isRunning(); }, 180000);
    settle();
    save(check, QStringLiteral("09-ellenorzes"));
    check->runCheck(exportDir);
    waitUntil(
        "the export", [&] { return !check->isRunning(); }, 180000);
    settle();
    save(check, QStringLiteral("10-exportalas"));
}

} // namespace

int main(int argc, char* argv[])
{
    QApplication application(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: velta_guide_shots OUT_DIR EXPORT_DIR\n");
        return 2;
    }
    g_outDir = QString::fromLocal8Bit(argv[1]);
    const QString exportDir = QString::fromLocal8Bit(argv[2]);
    QtCatalogue::install();
    // A failure the window would show in a message box is printed instead and fails the run.
    FailureReport::setSink([](const QString& m) { g_failures << m; });
    TForm1 form;
    form.show();
    try {
        run(form, exportDir);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "guide-shots: %s\n", e.what());
        for (const QString& m : g_failures)
            std::fprintf(stderr, "guide-shots: the window reported: %s\n", qPrintable(m));
        return 1;
    }
    for (const QString& m : g_failures) std::fprintf(stderr, "guide-shots: the window reported: %s\n", qPrintable(m));
    return g_failures.isEmpty() ? 0 : 1;
}
