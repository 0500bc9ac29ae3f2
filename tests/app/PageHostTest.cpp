/*
 * Drives the page host through real clicks and keys and checks which page it shows, when it
 * validates, and how it ends. TestPage and TestHost count the calls they receive and pass them on
 * to their base classes, apart from data exchange, which TestPage handles itself. PageHost::run
 * starts the modal loop and runs the test's script inside it; assertions after run see the state
 * once the window has gone. Since the host posts some of its work to itself, the helpers that
 * click or press keys flush the event queue before the script goes on.
 */
#include <functional>
#include <ostream>

#include <gtest/gtest.h>

#include <QApplication>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "app/CaptionBanner.h"
#include "app/PageDlg.h"
#include "app/PageHostDlg.h"
#include "controls/ImageList.h"
#include "controls/TreeCtrl.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

void flushEvents() {
    // Handling one posted event can post another, so a single round might leave follow-up work
    // undone.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
}

// A page that counts what the host asks of it. When it fails validation it puts the focus on its first
// control, as a page does that shows the user which input is wrong.
class TestPage : public CPageDlg {
public:
    TestPage(unsigned id, int firstControlId) : CPageDlg(id), m_firstControlId(firstControlId) {}

    // Finds the control in the page's window, so it can be used only once that window exists.
    QWidget* firstControl() const { return GetDlgItem(m_firstControlId); }

    int initialisations = 0;
    int validations = 0;
    int oks = 0;
    int cancels = 0;
    int hides = 0;
    int buttonClicks = 0;
    bool failValidation = false;

    void OnOK() override {
        ++oks;
        CPageDlg::OnOK();
    }
    void OnCancel() override {
        ++cancels;
        CPageDlg::OnCancel();
    }

protected:
    bool OnInitDialog() override {
        ++initialisations;
        CPageDlg::OnInitDialog();
        // Looked up after the base class has run, so that buttons it creates are included. Each
        // button feeds the same counter, which lets a test show that none was pressed.
        for (QPushButton* button : findChildren<QPushButton*>()) {
            connect(button, &QPushButton::clicked, this, [this] { ++buttonClicks; });
        }
        return true;
    }

    void DoDataExchange(CDataExchange& dx) override {
        // Only the direction from the controls to the data counts as a validation; filling the
        // controls is ignored. The count goes up before the page fails, so refused attempts are
        // included.
        if (dx.saveAndValidate) {
            ++validations;
            if (failValidation) {
                firstControl()->setFocus();
                dx.Fail();
            }
        }
    }

    void hideEvent(QHideEvent* event) override {
        ++hides;
        CPageDlg::hideEvent(event);
    }

private:
    int m_firstControlId;
};

class TestHost : public CPageHostDlg {
public:
    bool ApplySkin(const QString& themePath) override {
        // Records the state at the moment of the call. Whether the first page already had its
        // window could not be told afterwards.
        ++skins;
        skinPath = themePath;
        firstPageExistedAtSkin = firstPage != nullptr && firstPage->hasWindow();
        return CPageHostDlg::ApplySkin(themePath);
    }

    const CPageDlg* firstPage = nullptr;
    int skins = 0;
    QString skinPath;
    bool firstPageExistedAtSkin = false;
};

// The result of a run that its script left open, kept apart from the results of OK and Cancel.
constexpr int ABANDONED = -2;

class PageHost : public ::testing::Test {
protected:
    void SetUp() override {
        // Must be set before the host runs, since ApplySkin looks at it during start-up.
        host.firstPage = &first;
        ASSERT_TRUE(host.RegisterPage(first, QStringLiteral("First page")));
        ASSERT_TRUE(host.RegisterPage(second, QStringLiteral("Second page")));
        host.SetDialogTitle(QStringLiteral("Corvelle"));
        host.SetFixedBannerText(QStringLiteral("Corvelle"));
    }

    // Runs the host modally; the script runs once the host is up and its posted messages are handled. A
    // script that leaves the host open has it ended with ABANDONED.
    int run(const std::function<void()>& script) {
        bool ran = false;
        // Posted before DoModal blocks, so it fires inside the modal loop. ran shows that the loop
        // lasted long enough for that.
        QTimer::singleShot(0, &host, [&] {
            ran = true;
            if (QTest::qWaitForWindowActive(&host)) {
                flushEvents();
                script();
            } else {
                ADD_FAILURE() << "the host never became active";
            }
            // A script may already have ended the host with Enter or a close; ending it again here
            // is only for those that did not, as DoModal would otherwise never return.
            if (host.isVisible()) {
                host.EndDialog(ABANDONED);
            }
        });
        const int result = host.DoModal();
        EXPECT_TRUE(ran);
        return result;
    }

    CTreeCtrl* tree() const { return host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE); }
    CCaptionBanner* banner() const { return host.GetDlgItem<CCaptionBanner>(IDC_CAPTION_BANNER); }

    // Walks the top-level labels from the first one: index 0 is the root item itself, index 1 its
    // next sibling. The index must be that of an existing label.
    HTREEITEM item(int index) const {
        HTREEITEM found = tree()->GetRootItem();
        for (; index > 0; --index) {
            found = tree()->GetNextSiblingItem(found);
        }
        return found;
    }

    int itemCount() const { return tree()->model()->rowCount(); }

    void clickItem(int index) {
        // The click goes to the viewport, because that is the widget in which an item view
        // receives its mouse events.
        QTest::mouseClick(tree()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          tree()->GetItemRect(item(index)).center());
        flushEvents();
    }

    void pressOnTree(Qt::Key key) {
        // The focus is moved first, as a page normally holds it and the key is meant for the tree.
        tree()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(tree(), key);
        flushEvents();
    }

    // True also when a control inside the widget has the focus, which is the usual case for a
    // page.
    static bool hasFocus(const QWidget* widget) {
        const QWidget* focus = QApplication::focusWidget();
        return focus != nullptr && (focus == widget || widget->isAncestorOf(focus));
    }

    // Shown in the page area, with its label selected and its caption in the banner.
    void expectShown(int index, TestPage& page, const char* caption) {
        EXPECT_EQ(host.currentPageIndex(), index);
        EXPECT_TRUE(page.isVisible());
        EXPECT_EQ(page.geometry(), host.pageArea());
        EXPECT_EQ(tree()->GetSelectedItem(), item(index));
        EXPECT_EQ(banner()->GetWindowText(), QString::fromUtf8(caption));
    }

    TestHost host;
    TestPage first{IDD_WEB_FLASH, IDC_ADDRESS};
    TestPage second{IDD_LOCAL_FLASH, IDC_LOCAL_LIST};
    // Registered only while the host is already running, to show that it is refused.
    TestPage late{IDD_LOCAL_FLASH, IDC_LOCAL_LIST};
};

TEST_F(PageHost, StartsOnTheFirstPage) {
    const int result = run([&] {
        expectShown(0, first, "First page");
        EXPECT_TRUE(hasFocus(&first));
        EXPECT_EQ(host.windowTitle(), QStringLiteral("Corvelle"));
        const auto* frame = host.GetDlgItem<QFrame>(IDC_PAGE_FRAME);
        ASSERT_NE(frame, nullptr);
        EXPECT_FALSE(frame->isVisible());
        // The page area lies 2 pixels inside the frame on each side: a frame of 100 by 80 leaves
        // 96 by 76.
        EXPECT_EQ(host.pageArea(), frame->geometry().adjusted(2, 2, -2, -2));
        // The selection of the first label at start-up posted its activation again, once the host was up:
        // the page was hidden and shown again, not created again.
        EXPECT_EQ(first.hides, 1);
        EXPECT_EQ(first.initialisations, 1);
        // A page gets its window when it is first chosen, not when it is registered.
        EXPECT_FALSE(second.hasWindow());

        ASSERT_EQ(itemCount(), 2);
        EXPECT_EQ(tree()->GetItemText(item(0)), QStringLiteral("First page"));
        EXPECT_EQ(tree()->GetItemText(item(1)), QStringLiteral("Second page"));
        CImageList images;
        ASSERT_TRUE(images.Create(IDB_PAGE_TREE, 16, qRgb(0, 128, 128)));
        // Row n must carry image n of the list, so the icons follow the order of registration.
        for (int index : {0, 1}) {
            const QModelIndex row = tree()->model()->index(index, 0);
            EXPECT_EQ(row.data(Qt::DecorationRole).value<QPixmap>().toImage(), images.image(index).toImage());
        }

        EXPECT_EQ(banner()->fontName, QStringLiteral("Verdana"));
        EXPECT_EQ(banner()->fontHeight, 14);
        EXPECT_EQ(banner()->fontWeight, 700);
        EXPECT_EQ(banner()->textColour, banner()->palette().color(QPalette::Button));

        EXPECT_EQ(host.skins, 1);
        EXPECT_TRUE(host.firstPageExistedAtSkin);
        EXPECT_EQ(host.skinPath, QStringLiteral("skin\\normalstyle\\theme.ini"));

        EXPECT_FALSE(host.RegisterPage(late, QStringLiteral("Too late")));
        EXPECT_EQ(itemCount(), 2);
    });
    EXPECT_EQ(result, ABANDONED);
    // The pages' windows went with the host's; the page objects stay.
    EXPECT_FALSE(host.hasWindow());
    EXPECT_FALSE(first.hasWindow());
    // The page is a member of the fixture. With the host still as its Qt parent, it would be
    // deleted by the host as well.
    EXPECT_EQ(first.parent(), nullptr);
}

// One row of the table: the host's setting, whether the first page refuses, whether the switch
// then happens, and how often the first page is validated on the way.
struct SwitchCase {
    bool validateOnSwitch;
    bool firstFails;
    bool switches;
    int validations;
};

class PageSwitch : public PageHost, public ::testing::WithParamInterface<SwitchCase> {};

TEST_P(PageSwitch, FromTheTreeValidatesOnlyWhenAsked) {
    const SwitchCase& c = GetParam();
    host.validateOnSwitch = c.validateOnSwitch;
    run([&] {
        // Set once the host is up, so it affects the click below and not the start.
        first.failValidation = c.firstFails;
        clickItem(1);
        EXPECT_EQ(first.validations, c.validations);
        if (c.switches) {
            expectShown(1, second, "Second page");
            EXPECT_TRUE(hasFocus(&second));
            EXPECT_EQ(second.initialisations, 1);
            EXPECT_FALSE(first.isVisible());
        } else {
            // The label stays, the page stays, and the focus is back on the control the page chose.
            expectShown(0, first, "First page");
            EXPECT_TRUE(hasFocus(first.firstControl()));
            // Validation comes before the new page is created, so a refused switch leaves no
            // window behind.
            EXPECT_FALSE(second.hasWindow());
        }
    });
}

// The second row has a page that would refuse, but with validateOnSwitch off it is not asked and
// the switch goes through. Only the last row, with both flags set, keeps the first page.
INSTANTIATE_TEST_SUITE_P(Validation, PageSwitch,
                         ::testing::Values(SwitchCase{false, false, true, 0},
                                           SwitchCase{false, true, true, 0}, SwitchCase{true, false, true, 1},
                                           SwitchCase{true, true, false, 1}));

TEST_F(PageHost, CreatesAPageOnceAndThenOnlyHidesAndShowsIt) {
    host.validateOnSwitch = true;
    run([&] {
        clickItem(1);
        clickItem(0);
        expectShown(0, first, "First page");
        EXPECT_FALSE(second.isVisible());
        pressOnTree(Qt::Key_Down);
        expectShown(1, second, "Second page");
        EXPECT_TRUE(hasFocus(&second));
        EXPECT_EQ(second.initialisations, 1);
        EXPECT_EQ(first.initialisations, 1);
        // The page being left is validated. The two clicks and the Down key leave the first page,
        // the second, and the first again, which makes two validations and one.
        EXPECT_EQ(first.validations, 2);
        EXPECT_EQ(second.validations, 1);
    });
}

TEST_F(PageHost, IgnoresAClickOnTheSelectedLabel) {
    host.validateOnSwitch = true;
    run([&] {
        // Start-up has already hidden the page once, so the count is compared with its value
        // before the click and not with 0.
        const int hides = first.hides;
        clickItem(0);
        expectShown(0, first, "First page");
        EXPECT_EQ(first.hides, hides);
        EXPECT_EQ(first.validations, 0);
    });
}

TEST_F(PageHost, EnterOnTheTreeValidatesAndEndsWithOK) {
    const int result = run([&] { pressOnTree(Qt::Key_Return); });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(first.validations, 1);
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(first.cancels, 0);
    // A page that was never shown is asked nothing.
    EXPECT_EQ(second.validations, 0);
    EXPECT_EQ(second.oks, 0);
    EXPECT_EQ(second.cancels, 0);
}

TEST_F(PageHost, OKStaysOpenOnAPageThatFailsValidation) {
    const int result = run([&] {
        // Going to the second page and back creates its window and hides it again, so OK has to
        // consult a page the user is not looking at.
        clickItem(1);
        clickItem(0);
        second.failValidation = true;
        pressOnTree(Qt::Key_Return);
        ASSERT_TRUE(host.isVisible());
        // The host brings the refusing page to the front, so that the user sees where the input is
        // wrong.
        expectShown(1, second, "Second page");
        EXPECT_TRUE(hasFocus(&second));
        // Not even the first page, which passes, gets OnOK: every created page has to validate
        // before one of them is told.
        EXPECT_EQ(first.oks + second.oks, 0);

        second.failValidation = false;
        pressOnTree(Qt::Key_Return);
        EXPECT_FALSE(host.isVisible());
    });
    EXPECT_EQ(result, IDOK);
    EXPECT_EQ(first.oks, 1);
    EXPECT_EQ(second.oks, 1);
}

TEST_F(PageHost, EnterInAPageDoesNothing) {
    run([&] {
        auto* go = first.GetDlgItem<QPushButton>(IDC_GO);
        ASSERT_NE(go, nullptr);
        // In an ordinary dialog Enter would press the default button, so the test first makes sure
        // that there is one.
        ASSERT_TRUE(go->isDefault());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        go->setFocus();
        // Enter is tried in the control that has the focus, on the button itself, and with the
        // keypad's key, which Qt reports under a different code.
        QTest::keyClick(go, Qt::Key_Return);
        QTest::keyClick(go, Qt::Key_Enter, Qt::KeypadModifier);
        flushEvents();
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(first.buttonClicks, 0);
        EXPECT_EQ(first.validations, 0);
        EXPECT_EQ(first.oks, 0);
    });
}

TEST_F(PageHost, EscapeNeverClosesAndClosingCancelsTheCreatedPages) {
    const int result = run([&] {
        // Escape is tried in the page and then on the tree; only the close below may cancel.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        pressOnTree(Qt::Key_Escape);
        EXPECT_TRUE(host.isVisible());
        EXPECT_EQ(first.cancels, 0);
        host.close();
    });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(first.cancels, 1);
    // The second page was never shown, so it has no window and is not told of the cancel.
    EXPECT_EQ(second.cancels, 0);
    EXPECT_EQ(first.oks, 0);
}

TEST(PageHostWithoutPages, ShowsNothingAndEndsOnEnter) {
    TestHost host;
    bool ran = false;
    QTimer::singleShot(0, &host, [&] {
        ran = QTest::qWaitForWindowActive(&host);
        flushEvents();
        // With nothing registered there is no current page, no label and an empty caption. Enter
        // still ends the host with OK, as there is no page to refuse.
        EXPECT_EQ(host.currentPageIndex(), -1);
        EXPECT_EQ(host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE)->GetRootItem(), HTREEITEM{});
        EXPECT_EQ(host.GetDlgItem<CCaptionBanner>(IDC_CAPTION_BANNER)->GetWindowText(), QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(host.DoModal(), IDOK);
    EXPECT_TRUE(ran);
}

// A page whose window cannot be made is selected and named all the same; the page area stays empty.
TEST_F(PageHost, SelectsAPageThatCannotBeCreated) {
    // A host of its own, since the fixture's already has two working pages. The fixture's first
    // page is borrowed, and the fixture's host is not run.
    TestHost brokenHost;
    // No window can be made from this id, which is what the hasWindow check below relies on.
    TestPage broken{999, IDC_STATIC};
    ASSERT_TRUE(brokenHost.RegisterPage(first, QStringLiteral("First page")));
    ASSERT_TRUE(brokenHost.RegisterPage(broken, QStringLiteral("Broken page")));
    QTimer::singleShot(0, &brokenHost, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&brokenHost));
        flushEvents();
        auto* pageTree = brokenHost.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        const HTREEITEM brokenItem = pageTree->GetNextSiblingItem(pageTree->GetRootItem());
        QTest::mouseClick(pageTree->viewport(), Qt::LeftButton, Qt::NoModifier,
                          pageTree->GetItemRect(brokenItem).center());
        flushEvents();
        EXPECT_EQ(brokenHost.currentPageIndex(), 1);
        EXPECT_EQ(pageTree->GetSelectedItem(), brokenItem);
        EXPECT_EQ(brokenHost.GetDlgItem<CCaptionBanner>(IDC_CAPTION_BANNER)->GetWindowText(),
                  QStringLiteral("Broken page"));
        // The old page is hidden even though nothing could take its place.
        EXPECT_FALSE(first.isVisible());
        EXPECT_FALSE(broken.hasWindow());
        brokenHost.EndDialog(ABANDONED);
    });
    EXPECT_EQ(brokenHost.DoModal(), ABANDONED);
}

struct LongCaption {
    QString caption;
    // The expected length of the label in UTF-16 units, as QString counts them, not in visible
    // characters.
    qsizetype labelLength;
};

void PrintTo(const LongCaption& c, std::ostream* os) {
    *os << "a caption of " << c.caption.size() << " units";
}

class TreeLabels : public ::testing::TestWithParam<LongCaption> {};

// The tree's label request holds 255 characters; a surrogate pair cut in two loses its first half too.
TEST_P(TreeLabels, AreCutToTheLabelRequest) {
    TestHost host;
    TestPage page{IDD_LOCAL_FLASH, IDC_LOCAL_LIST};
    ASSERT_TRUE(host.RegisterPage(page, GetParam().caption));
    QTimer::singleShot(0, &host, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
        auto* pageTree = host.GetDlgItem<CTreeCtrl>(IDC_PAGE_TREE);
        const QString label = pageTree->GetItemText(pageTree->GetRootItem());
        EXPECT_EQ(label, GetParam().caption.left(GetParam().labelLength));
        // Only the label is cut; the banner shows the caption in full.
        EXPECT_EQ(host.GetDlgItem<CCaptionBanner>(IDC_CAPTION_BANNER)->GetWindowText(), GetParam().caption);
        host.EndDialog(ABANDONED);
    });
    host.DoModal();
}

// The captions just fit, run over, and end in a character of two units. The last has 254 + 2 = 256
// units; a cut at 255 would leave half of the pair, so the label ends at 254.
INSTANTIATE_TEST_SUITE_P(Captions, TreeLabels,
                         ::testing::Values(LongCaption{QString(255, QLatin1Char('a')), 255},
                                           LongCaption{QString(300, QLatin1Char('b')), 255},
                                           LongCaption{QString(254, QLatin1Char('c')) +
                                                           QString::fromUtf8("\xF0\x9F\x98\x80"),
                                                       254}));

}  // namespace
}  // namespace corvelle
