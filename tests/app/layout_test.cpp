// The main window's controls as built from the layout tables: geometry at the
// designed size and after resizing, captions, kinds, tab order, the clear
// button picture and the partner grids' columns.

#include "app/ClearButtonIcon.h"
#include "app/DBGrid.h"
#include "app/FormBuilder.h"
#include "app/FormFont.h"
#include "support/QStringPrint.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include <limits>

namespace {

// Checks a form built by FormBuilder against tables of expected values, without a database. For
// each fixture test a fresh window gets the font, the controls and a visible state, in that order;
// the tests then look controls up by object name and compare geometry, captions, kinds and focus
// behaviour. Geometry is read one tab page at a time, since a page has to be current before its
// size can be relied on, and the same rows serve the designed and the grown window. Two plain
// tests need no form: they check the font helper and the pixels of the clear button.
constexpr int kFrame = -1; // not on a page
constexpr int kGrowX = 200;
constexpr int kGrowY = 100;

// One row of the geometry table. Both rectangles use the coordinates of QWidget::geometry(), so a
// control inside a group box or panel is placed relative to that box, not to the page. The page
// number tells expectGeometry when the row can be checked.
struct GeometryCase {
    const char* name;
    int page;       // 0 items, 1 partners, kFrame
    QRect designed; // relative to the parent
    QRect grown;    // after the window grew by kGrowX x kGrowY
};

// Expected places, written out from the anchors of each control.
const GeometryCase kGeometry[] = {
    {"Panel1", kFrame, {0, 0, 1013, 38}, {0, 0, 1213, 38}},
    {"GroupBox1", kFrame, {748, 0, 261, 33}, {748, 0, 261, 33}},
    {"RadioButton_data_local", kFrame, {16, 11, 113, 17}, {16, 11, 113, 17}},
    {"RadioButton_data_tolmazin", kFrame, {135, 11, 113, 17}, {135, 11, 113, 17}},
    {"Button_ellenorzes", kFrame, {342, 6, 90, 25}, {342, 6, 90, 25}},
    {"PageControl1", kFrame, {0, 38, 1013, 479}, {0, 38, 1213, 579}},
    // Item page: group box, check box, bottom panel and pair button follow the edges.
    {"Label3", 0, {3, 24, 43, 13}, {3, 24, 43, 13}},
    {"Label4", 0, {672, 24, 43, 13}, {872, 24, 43, 13}},
    {"SpeedButton2", 0, {979, 20, 23, 22}, {1179, 20, 23, 22}},
    {"DBGrid_tetel_3", 0, {3, 48, 335, 369}, {3, 48, 335, 469}},
    {"DBGrid_tetel_4", 0, {663, 48, 339, 369}, {863, 48, 339, 469}},
    {"DBGrid_tetel_kodok", 0, {344, 48, 313, 329}, {344, 48, 513, 429}},
    {"Edit_tetel_4", 0, {744, 21, 229, 21}, {944, 21, 229, 21}},
    {"Edit_tetel_3", 0, {91, 21, 247, 21}, {91, 21, 247, 21}},
    {"GroupBox3", 0, {344, 9, 313, 33}, {344, 9, 513, 33}},
    {"RadioButton_m", 0, {16, 11, 113, 17}, {16, 11, 113, 17}},
    {"RadioButton_cspn", 0, {103, 11, 114, 17}, {103, 11, 114, 17}},
    {"RadioButton_csp", 0, {211, 11, 80, 17}, {211, 11, 80, 17}},
    {"CheckBox_aut_tetel", 0, {744, 1, 229, 17}, {944, 1, 229, 17}},
    {"Panel3", 0, {3, 422, 999, 26}, {3, 522, 1199, 26}},
    {"Label_tetel3", 0, {8, 8, 41, 13}, {8, 8, 41, 13}},
    {"Label_tetel4", 0, {669, 6, 41, 13}, {869, 6, 41, 13}},
    {"Label_tetel34", 0, {347, 6, 57, 13}, {347, 6, 57, 13}},
    {"Button2", 0, {582, 391, 75, 25}, {782, 491, 75, 25}},
    // Partner page: group box, check box and bottom panel stay; the pair button
    // only moves down; the grids grow into the bottom panel.
    {"Label1", 1, {3, 24, 43, 13}, {3, 24, 43, 13}},
    {"Label2", 1, {672, 24, 43, 13}, {872, 24, 43, 13}},
    {"SpeedButton1", 1, {979, 20, 23, 22}, {1179, 20, 23, 22}},
    {"DBGrid1", 1, {344, 48, 313, 337}, {344, 48, 513, 437}},
    {"DBGrid2", 1, {3, 48, 335, 368}, {3, 48, 335, 468}},
    {"DBGrid3", 1, {663, 48, 338, 368}, {863, 48, 338, 468}},
    {"Edit_partner_3", 1, {91, 21, 247, 21}, {91, 21, 247, 21}},
    {"Edit_partner_4", 1, {744, 21, 229, 21}, {944, 21, 229, 21}},
    {"Button1", 1, {582, 391, 75, 25}, {582, 491, 75, 25}},
    {"GroupBox2", 1, {344, 9, 313, 33}, {344, 9, 313, 33}},
    {"RadioButton_mindentetel", 1, {16, 11, 113, 17}, {16, 11, 113, 17}},
    {"RadioButton_csak_parnelkuliek", 1, {103, 11, 114, 17}, {103, 11, 114, 17}},
    {"RadioButton_csak_paroztatott", 1, {211, 11, 80, 17}, {211, 11, 80, 17}},
    {"Panel2", 1, {3, 422, 999, 26}, {3, 422, 999, 26}},
    {"Label_t3", 1, {8, 8, 41, 13}, {8, 8, 41, 13}},
    {"Label_t4", 1, {669, 6, 41, 13}, {669, 6, 41, 13}},
    {"Label_t3_t4", 1, {347, 6, 57, 13}, {347, 6, 57, 13}},
    {"CheckBox_aut", 1, {744, 1, 229, 17}, {744, 1, 229, 17}},
};

// Reads the visible text by trying the widget kinds in turn. The QAbstractButton branch covers
// push, tool, radio and check boxes alike. A null pointer or a kind not listed gives an empty
// string.
QString captionOf(const QWidget* w)
{
    if (auto* b = qobject_cast<const QAbstractButton*>(w)) return b->text();
    if (auto* g = qobject_cast<const QGroupBox*>(w)) return g->title();
    if (auto* l = qobject_cast<const QLabel*>(w)) return l->text();
    if (auto* e = qobject_cast<const QLineEdit*>(w)) return e->text();
    return {};
}

class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The font comes before build(), so the controls are created under a parent that already
        // has it.
        applyFormFont(&client_);
        form_.build(&client_);
        // Qt holds back resize events and layout for hidden widgets, so the window must be on
        // screen before any geometry is read. If it is never exposed, the fatal assertion in SetUp
        // keeps the test body from running.
        client_.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&client_));
    }

    // Relies on get() throwing when the name is unknown or the kind is wrong, so callers use the
    // result without a null check.
    QTabWidget* pages() const { return form_.get<QTabWidget>(QStringLiteral("PageControl1")); }

    // Tab indexes equal the page numbers of the table; kFrame leaves the current page alone. The
    // events are processed at once because a page gets its current size when it is shown, and
    // callers read geometry straight afterwards.
    void showPage(int page)
    {
        if (page != kFrame) pages()->setCurrentIndex(page);
        QApplication::processEvents();
    }

    void resizeClient(QSize size)
    {
        client_.resize(size);
        QApplication::processEvents();
    }

    // The pointer to member picks the column to compare, so one loop serves the designed and the
    // grown state. Example: with grown, Label4 must be at x 872, its designed 672 plus kGrowX.
    void expectGeometry(QRect GeometryCase::*which, const char* when)
    {
        for (int page : {kFrame, 0, 1}) {
            showPage(page);
            for (const GeometryCase& c : kGeometry) {
                if (c.page != page) continue;
                const QWidget* w = form_.widget(QString::fromUtf8(c.name));
                // A missing control ends this helper at once, as the next line dereferences the
                // pointer. A wrong rectangle is only recorded, so one run lists every misplaced
                // control.
                ASSERT_NE(w, nullptr) << c.name;
                EXPECT_EQ(w->geometry(), c.*which) << c.name << " " << when;
            }
        }
    }

    QWidget client_;
    FormBuilder form_;
};

TEST_F(LayoutTest, ControlsSitAtTheirDesignedPlaces)
{
    // The fixture sets no size itself, so this is the size the window has after build() and
    // show(). The height is the top panel plus the tab control: 38 + 479 = 517.
    EXPECT_EQ(client_.size(), QSize(1013, 517));
    expectGeometry(&GeometryCase::designed, "at the designed size");
}

TEST_F(LayoutTest, PagesHaveTheDesignedClientArea)
{
    for (int page : {0, 1}) {
        showPage(page);
        const QWidget* sheet = pages()->widget(page);
        // The sheet's origin is mapped into the tab control to check the border around the page: 4
        // + 1005 + 4 = 1013 across, and 24 + 451 + 4 = 479 down, the 24 holding the tabs.
        EXPECT_EQ(QRect(sheet->mapTo(pages(), QPoint(0, 0)), sheet->size()), QRect(4, 24, 1005, 451)) << page;
    }
    resizeClient(QSize(1013 + kGrowX, 517 + kGrowY));
    for (int page : {0, 1}) {
        showPage(page);
        // The borders must not grow, so the page takes the whole increase: 1205 x 551.
        EXPECT_EQ(pages()->widget(page)->size(), QSize(1005 + kGrowX, 451 + kGrowY)) << page;
    }
}

TEST_F(LayoutTest, AnchoredControlsFollowTheGrowingWindow)
{
    resizeClient(QSize(1013 + kGrowX, 517 + kGrowY));
    expectGeometry(&GeometryCase::grown, "after growing");
}

TEST_F(LayoutTest, ShrinkingBackRestoresTheDesign)
{
    resizeClient(QSize(1013 + kGrowX, 517 + kGrowY));
    // Both pages are visited while the window is large, so each is laid out at the grown size.
    // Without this, a page not yet shown could keep its designed places and the shrinking would
    // prove nothing about it.
    showPage(1);
    showPage(0);
    resizeClient(QSize(1013, 517));
    expectGeometry(&GeometryCase::designed, "after shrinking back");
}

TEST_F(LayoutTest, EveryControlHasItsKindAndObjectName)
{
    for (const GeometryCase& c : kGeometry)
        EXPECT_EQ(form_.widget(QString::fromUtf8(c.name))->objectName(), QString::fromUtf8(c.name));
    // get() throws if the widget is not of the requested kind, so not throwing is the check of the
    // kind.
    EXPECT_NO_THROW(form_.get<QFrame>("Panel1"));
    EXPECT_NO_THROW(form_.get<QFrame>("Panel2"));
    EXPECT_NO_THROW(form_.get<QGroupBox>("GroupBox3"));
    EXPECT_NO_THROW(form_.get<QRadioButton>("RadioButton_csp"));
    EXPECT_NO_THROW(form_.get<QToolButton>("SpeedButton1"));
    EXPECT_NO_THROW(form_.get<QLineEdit>("Edit_partner_4"));
    EXPECT_NO_THROW(form_.get<QCheckBox>("CheckBox_aut"));
    EXPECT_NO_THROW(form_.get<QPushButton>("Button2"));
    EXPECT_NO_THROW(form_.get<QLabel>("Label_tetel34"));
    for (const char* grid : {"DBGrid_tetel_3", "DBGrid_tetel_4", "DBGrid2", "DBGrid3"})
        EXPECT_EQ(form_.get<DBGrid>(grid)->optionSet(), GridOptionSet::Source) << grid;
    for (const char* grid : {"DBGrid_tetel_kodok", "DBGrid1"})
        EXPECT_EQ(form_.get<DBGrid>(grid)->optionSet(), GridOptionSet::Mapping) << grid;

    // The two lookups fail differently: widget() returns null for an unknown name, while get()
    // throws EListError both for an unknown name and for an existing control of another kind.
    EXPECT_EQ(form_.widget("NoSuchControl"), nullptr);
    EXPECT_THROW(form_.get<QLabel>("NoSuchControl"), EListError);
    EXPECT_THROW(form_.get<QLabel>("Edit_tetel_3"), EListError);
}

TEST_F(LayoutTest, CaptionsAndStartTexts)
{
    // The spaces around the group box titles belong to the expected text. A start text need not
    // match the object name: Label_tetel3 starts as "Label_t3".
    const std::pair<const char*, const char*> cases[] = {
        {"GroupBox1", " adatok használatának helye "},
        {"RadioButton_data_local", "localhost"},
        {"RadioButton_data_tolmazin", "tolmazin"},
        {"Label3", "számlázó"},
        {"Label1", "számlázó"},
        {"Label4", "logisztika"},
        {"Label2", "logisztika"},
        {"SpeedButton1", ""},
        {"SpeedButton2", ""},
        {"Edit_tetel_3", "Edit_tetel_3"},
        {"Edit_tetel_4", "Edit_tetel_4"},
        {"Edit_partner_3", "Edit_partner_3"},
        {"Edit_partner_4", "Edit_partner_4"},
        {"GroupBox3", " összerendezett tételek táblája "},
        {"GroupBox2", " összerendezett tételek táblája "},
        {"RadioButton_m", "minden tétel"},
        {"RadioButton_cspn", "csak pár nélküliek"},
        {"RadioButton_csp", "pároztatott"},
        {"RadioButton_mindentetel", "minden tétel"},
        {"RadioButton_csak_parnelkuliek", "csak pár nélküliek"},
        {"RadioButton_csak_paroztatott", "pároztatott"},
        {"CheckBox_aut_tetel", "automatikus szűrés"},
        {"CheckBox_aut", "automatikus szűrés"},
        {"Label_tetel3", "Label_t3"},
        {"Label_tetel4", "Label_t4"},
        {"Label_tetel34", "Label_t3_t4"},
        {"Label_t3", "Label_t3"},
        {"Label_t4", "Label_t4"},
        {"Label_t3_t4", "Label_t3_t4"},
        {"Button1", "párosítás"},
        {"Button2", "párosítás"},
    };
    for (const auto& [name, caption] : cases)
        EXPECT_EQ(captionOf(form_.widget(QString::fromUtf8(name))), QString::fromUtf8(caption)) << name;

    // Fatal, because widget(1) below would be null with fewer than two pages.
    ASSERT_EQ(pages()->count(), 2);
    EXPECT_EQ(pages()->tabText(0), QStringLiteral("TETEL egyesítés"));
    EXPECT_EQ(pages()->tabText(1), QStringLiteral("PARTNER egyesítés"));
    EXPECT_EQ(pages()->widget(0)->objectName(), QStringLiteral("TabSheet1"));
    EXPECT_EQ(pages()->widget(1)->objectName(), QStringLiteral("TabSheet2"));
    EXPECT_EQ(pages()->currentIndex(), 0);
}

TEST_F(LayoutTest, ControlDetails)
{
    EXPECT_EQ(form_.get<QFrame>("Panel1")->frameShadow(), QFrame::Raised);
    for (const char* panel : {"Panel2", "Panel3"})
        EXPECT_EQ(form_.get<QFrame>(panel)->frameShadow(), QFrame::Sunken) << panel;
    // QLineEdit limits input to 32767 characters by default, so this value is there only if the
    // builder sets it.
    for (const char* edit : {"Edit_tetel_3", "Edit_tetel_4", "Edit_partner_3", "Edit_partner_4"})
        EXPECT_EQ(form_.get<QLineEdit>(edit)->maxLength(), std::numeric_limits<int>::max()) << edit;
    for (const char* name : {"SpeedButton1", "SpeedButton2"}) {
        const auto* button = form_.get<QToolButton>(name);
        EXPECT_FALSE(button->autoRaise()) << name;
        EXPECT_FALSE(button->icon().isNull()) << name;
        // A tool button accepts Tab focus by default; NoFocus keeps it out of the tab order and
        // leaves the focus where it was when the button is clicked.
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus) << name;
    }
    for (const char* label : {"Label1", "Label2", "Label3", "Label4", "Label_t3", "Label_tetel34"})
        EXPECT_EQ(form_.widget(label)->focusPolicy(), Qt::NoFocus) << label;
    // One button from each of the three radio groups: none is checked until the program or the
    // user chooses.
    for (const char* radio : {"RadioButton_m", "RadioButton_data_local", "RadioButton_csak_paroztatott"})
        EXPECT_FALSE(form_.get<QRadioButton>(radio)->isChecked()) << radio;
}

// Tab order of the focusable controls, read along the window's focus chain.
TEST_F(LayoutTest, TabOrderFollowsTheTables)
{
    QStringList chain;
    QWidget* w = &client_;
    do {
        w = w->nextInFocusChain();
        // The focus chain also runs through widgets Qt creates inside composite controls, such as
        // tab bars and viewports. Only a widget that the form returns under its own name is kept.
        // Controls on the hidden page are in the chain too, so both pages appear.
        if (!w->objectName().isEmpty() && form_.widget(w->objectName()) == w) chain << w->objectName();
    } while (w != &client_);

    const QStringList expected = {
        "PageControl1",
        "DBGrid_tetel_3",
        "DBGrid_tetel_4",
        "DBGrid_tetel_kodok",
        "Edit_tetel_4",
        "Edit_tetel_3",
        "RadioButton_m",
        "RadioButton_cspn",
        "RadioButton_csp",
        "CheckBox_aut_tetel",
        "Button2",
        "DBGrid1",
        "DBGrid2",
        "DBGrid3",
        "Edit_partner_3",
        "Edit_partner_4",
        "Button1",
        "RadioButton_mindentetel",
        "RadioButton_csak_parnelkuliek",
        "RadioButton_csak_paroztatott",
        "CheckBox_aut",
        "RadioButton_data_local",
        "RadioButton_data_tolmazin",
    };
    // The chain is a ring; read it from the first control on.
    QStringList focusable;
    for (const QString& name : chain) {
        // Labels, panels and other widgets that take no focus are in the chain as well, but Tab
        // never stops at them.
        if (form_.widget(name)->focusPolicy() != Qt::NoFocus) focusable << name;
    }
    const qsizetype first = focusable.indexOf("PageControl1");
    ASSERT_GE(first, 0);
    // Rotates the list so that it begins at PageControl1. With two names before it, first is 2:
    // the tail from index 2 comes first, then those two names. With first 0 the second part is
    // empty.
    focusable = focusable.mid(first) + focusable.mid(0, first);
    EXPECT_EQ(focusable, expected);
}

TEST_F(LayoutTest, FirstControlInTabOrderHasTheFocusAtStart)
{
    client_.activateWindow();
    // An application has a focus widget only while one of its windows is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&client_));
    ASSERT_NE(QApplication::focusWidget(), nullptr);
    // QTabWidget passes its focus on to its tab bar, so the focus widget may be a child of the
    // control rather than the control itself.
    EXPECT_TRUE(QApplication::focusWidget() == pages() || pages()->isAncestorOf(QApplication::focusWidget()))
        << QApplication::focusWidget()->metaObject()->className();
}

TEST_F(LayoutTest, RadioButtonsExcludeEachOtherWithinTheirGroupOnly)
{
    auto radio = [&](const char* name) { return form_.get<QRadioButton>(name); };
    QTest::mouseClick(radio("RadioButton_m"), Qt::LeftButton);
    QTest::mouseClick(radio("RadioButton_data_local"), Qt::LeftButton);
    // The items page is current, so this button is on the hidden page and is checked by a call
    // instead of a mouse click.
    radio("RadioButton_csak_paroztatott")->setChecked(true);
    EXPECT_TRUE(radio("RadioButton_m")->isChecked());
    EXPECT_TRUE(radio("RadioButton_data_local")->isChecked());

    // A second choice in the same group must clear RadioButton_m and leave the checked buttons of
    // the other two groups alone.
    QTest::mouseClick(radio("RadioButton_cspn"), Qt::LeftButton);
    EXPECT_TRUE(radio("RadioButton_cspn")->isChecked());
    EXPECT_FALSE(radio("RadioButton_m")->isChecked());
    EXPECT_TRUE(radio("RadioButton_data_local")->isChecked());
    EXPECT_TRUE(radio("RadioButton_csak_paroztatott")->isChecked());

    QTest::mouseClick(radio("RadioButton_data_tolmazin"), Qt::LeftButton);
    EXPECT_FALSE(radio("RadioButton_data_local")->isChecked());
    EXPECT_TRUE(radio("RadioButton_cspn")->isChecked());
}

TEST(FormFont, TahomaElevenPixels)
{
    QWidget window;
    // The label exists before the font is applied, so this shows that the font reaches children
    // already there. The window owns and deletes it.
    auto* child = new QLabel(QStringLiteral("x"), &window);
    applyFormFont(&window);
    EXPECT_EQ(window.font().pixelSize(), 11);
    EXPECT_EQ(child->font().pixelSize(), 11);
    if (QFile::exists(QStringLiteral("/usr/share/wine/fonts/tahoma.ttf"))) {
        // QFontInfo reports the font really used, not the one requested. Without the font file Qt
        // may substitute another family, so only the pixel size is checked then.
        EXPECT_EQ(QFontInfo(child->font()).family(), QStringLiteral("Tahoma"));
    }
}

TEST(ClearButtonPicture, RoundOrangeRedButtonWithPinkCross)
{
    const QPixmap pixmap = clearButtonPixmap();
    // Fatal, since the fixed coordinates below only make sense in a 16 x 16 picture.
    ASSERT_EQ(pixmap.size(), QSize(16, 16));
    EXPECT_TRUE(pixmap.hasAlphaChannel());
    const QImage image = pixmap.toImage();
    for (QPoint corner : {QPoint(0, 15), QPoint(0, 0), QPoint(15, 0), QPoint(15, 15)})
        EXPECT_EQ(image.pixelColor(corner).alpha(), 0) << corner.x() << "," << corner.y();

    // Points on the face between the arms of the cross and the rim. The limits leave room for
    // shading but cannot overlap with the cross: green is at most 120 here and at least 150 there.
    for (QPoint face : {QPoint(8, 3), QPoint(3, 8), QPoint(12, 8), QPoint(8, 12)}) {
        const QColor c = image.pixelColor(face);
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_GE(c.red(), 220) << face.x() << "," << face.y();
        EXPECT_LE(c.green(), 120) << face.x() << "," << face.y();
        EXPECT_LE(c.blue(), 60) << face.x() << "," << face.y();
    }
    for (QPoint cross : {QPoint(5, 5), QPoint(10, 5), QPoint(5, 10), QPoint(10, 10), QPoint(8, 8)}) {
        const QColor c = image.pixelColor(cross);
        EXPECT_EQ(c.alpha(), 255);
        EXPECT_GE(c.red(), 230) << cross.x() << "," << cross.y();
        EXPECT_GE(c.green(), 150) << cross.x() << "," << cross.y();
        EXPECT_GE(c.blue(), 150) << cross.x() << "," << cross.y();
    }
    // The rim is black (its outer pixels slightly blended).
    const QColor rim = image.pixelColor(7, 0);
    // Nearly opaque and nearly black: the three channels together may reach 60, for example 20
    // each.
    EXPECT_GE(rim.alpha(), 200);
    EXPECT_LE(rim.red() + rim.green() + rim.blue(), 60);
}

TEST_F(LayoutTest, PartnerGridsHaveTheirColumns)
{
    // Comparison is by position, so the order of the columns counts as well as their values. The
    // two source grids differ only in the first column, 195 against 194.
    const QVector<GridColumn> billing{{"nev", 195}, {"kod", -1}};
    const QVector<GridColumn> logistics{{"nev", 194}, {"kod", -1}};
    const QVector<GridColumn> mapping{{"nev_3", 250}, {"nev_4", 250}, {"partner_kod_3", -1}, {"partner_kod_4", -1}};
    EXPECT_EQ(form_.get<DBGrid>("DBGrid2")->columns(), billing);
    EXPECT_EQ(form_.get<DBGrid>("DBGrid3")->columns(), logistics);
    EXPECT_EQ(form_.get<DBGrid>("DBGrid1")->columns(), mapping);
    // The item grids have no columns of their own after build().
    for (const char* grid : {"DBGrid_tetel_3", "DBGrid_tetel_4", "DBGrid_tetel_kodok"})
        EXPECT_TRUE(form_.get<DBGrid>(grid)->columns().isEmpty()) << grid;
}

} // namespace
