// The skinned main window, with its real pages and their previews, under a real window manager (run by
// tests/support/with-window-manager): where the window manager put the window, where the address box's list
// and the dialogs open relative to it, before the user has moved anything. Positions are read from the X
// server, not from Qt.
#include <cstdlib>
#include <functional>
#include <memory>

#include <gtest/gtest.h>
#include <xcb/xcb.h>

#include <QApplication>
#include <QComboBox>
#include <QMessageBox>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWindow>

#include "app/PageHostDlg.h"
#include "app/WebPreview.h"
#include "controls/Dialogs.h"
#include "pages/LocalFlashDlg.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "skin/SkinFrame.h"

namespace corvelle {
namespace {

// Where the window's top-left pixel lies on the screen, as the X server says.
QPoint serverTopLeft(const QWidget* widget) {
    auto* x11 = qApp->nativeInterface<QNativeInterface::QX11Application>();
    if (x11 == nullptr || widget->windowHandle() == nullptr) {
        ADD_FAILURE() << "no X11 window";
        return {};
    }
    xcb_connection_t* connection = x11->connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const xcb_translate_coordinates_cookie_t cookie =
        xcb_translate_coordinates(connection, static_cast<xcb_window_t>(widget->winId()), root, 0, 0);
    std::unique_ptr<xcb_translate_coordinates_reply_t, decltype(&std::free)> reply(
        xcb_translate_coordinates_reply(connection, cookie, nullptr), &std::free);
    if (reply == nullptr) {
        ADD_FAILURE() << "the X server does not know the window";
        return {};
    }
    // The server counts in device pixels.
    return QPoint(reply->dst_x, reply->dst_y) / widget->devicePixelRatio();
}

QString shippedTheme(const char* name) {
    return QStringLiteral(CORVELLE_SOURCE_DIR "/res/skin/%1/theme.ini").arg(QString::fromUtf8(name));
}

// Lets the window manager's answers (map, reparent, configure) arrive.
void settle() {
    for (int round = 0; round < 10; ++round) {
        QTest::qWait(20);
    }
}

class WindowManager : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != QLatin1String("xcb")) {
            GTEST_SKIP() << "runs under with-window-manager only";
        }
        web.SetBrowserHistoryAllowed(false);
        ASSERT_TRUE(host.RegisterPage(web, QStringLiteral("Web flash")));
        ASSERT_TRUE(host.RegisterPage(local, QStringLiteral("Local flash")));
        host.SetDialogTitle(QStringLiteral("Corvelle"));
    }

    void run(const QString& theme, const std::function<void()>& script) {
        host.SetThemeFile(theme);
        QTimer::singleShot(0, &host, [&] {
            // The checks start once the previews' web views, which come after the window's first frame,
            // are there: the window is then as the user first meets it.
            const bool ready = QTest::qWaitForWindowActive(&host) && QTest::qWaitFor([&] {
                                   const auto* view = webViewIn(web.GetDlgItem(IDC_PREVIEW));
                                   return view != nullptr && view->isVisible();
                               });
            if (ready) {
                settle();
                script();
            } else {
                ADD_FAILURE() << "the host never became active with its preview";
            }
            if (host.isVisible()) {
                host.EndDialog(IDOK);
            }
        });
        host.DoModal();
    }

    CPageHostDlg host;
    CWebFlashDlg web;
    CLocalFlashDlg local;
};

class WindowManagerThemes : public WindowManager, public ::testing::WithParamInterface<const char*> {};

TEST_P(WindowManagerThemes, TheAddressListOpensUnderTheAddressBox) {
    run(shippedTheme(GetParam()), [&] {
        ASSERT_TRUE(host.frameSkin().IsHooked());
        auto* address = web.GetDlgItem<QComboBox>(IDC_ADDRESS);
        ASSERT_NE(address, nullptr);
        address->addItems({QStringLiteral("http://example.com/"), QStringLiteral("http://example.org/")});
        address->showPopup();
        QWidget* list = QApplication::activePopupWidget();
        ASSERT_NE(list, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
        settle();
        const QPoint window = serverTopLeft(&host);
        EXPECT_EQ(host.geometry().topLeft(), window);
        EXPECT_EQ(host.windowHandle()->position(), window);
        const QPoint box = address->mapTo(&host, QPoint(0, 0));
        const QPoint opened = serverTopLeft(list) - window;
        // The list lies at the box's left and starts inside or just below it, never over the caption.
        EXPECT_NEAR(opened.x(), box.x(), 2) << "window at " << window.x() << "," << window.y();
        EXPECT_GE(opened.y(), box.y()) << "window at " << window.x() << "," << window.y();
        EXPECT_LE(opened.y(), box.y() + address->height() + 2)
            << "window at " << window.x() << "," << window.y();
        address->hidePopup();
    });
}

TEST_P(WindowManagerThemes, AMessageBoxOpensOverTheWindowsMiddle) {
    run(shippedTheme(GetParam()), [&] {
        ASSERT_TRUE(host.frameSkin().IsHooked());
        const QPoint window = serverTopLeft(&host);
        EXPECT_EQ(host.geometry().topLeft(), window);
        const QPoint middle = window + QPoint(host.width() / 2, host.height() / 2);
        QPoint boxMiddle;
        bool seen = false;
        QTimer::singleShot(0, &host, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box != nullptr && QTest::qWaitForWindowExposed(box)) {
                settle();
                boxMiddle = serverTopLeft(box) + QPoint(box->width() / 2, box->height() / 2);
                seen = true;
            }
            if (box != nullptr) {
                box->accept();
            }
        });
        dialogs().message(&host, QStringLiteral("A message"), QStringLiteral("Warning"),
                          Dialogs::Icon::Exclamation);
        ASSERT_TRUE(seen) << "no message box appeared";
        // Centred on the window, give or take the window manager's frame around the box (Qt makes room for a
        // caption above it).
        EXPECT_NEAR(boxMiddle.x(), middle.x(), 16) << "window at " << window.x() << "," << window.y();
        EXPECT_NEAR(boxMiddle.y(), middle.y(), 48) << "window at " << window.x() << "," << window.y();
    });
}

// Run with QT_SCALE_FACTOR=2 on a 1280 x 900 screen (window_manager_large_window_tests), where the window is
// larger than the screen.
TEST_F(WindowManager, AWindowLargerThanTheScreenKeepsItsCaptionAndCloseButtonOnIt) {
    run(shippedTheme("normalstyle"), [&] {
        const QRect screen = host.screen()->availableGeometry();
        if (host.width() <= screen.width() && host.height() <= screen.height()) {
            GTEST_SKIP() << "the window fits the screen";
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return serverTopLeft(&host) == host.geometry().topLeft(); }));
        const QPoint window = serverTopLeft(&host);
        const std::optional<SkinRect> close = host.frameSkin().CaptionButtonRect(ACTION_CLOSE);
        ASSERT_TRUE(close.has_value());
        const QRect closeOnScreen =
            QRect(close->left, close->top, close->width(), close->bottom - close->top).translated(window);
        EXPECT_TRUE(screen.contains(closeOnScreen))
            << "close button at " << closeOnScreen.x() << "," << closeOnScreen.y() << ", window at "
            << window.x() << "," << window.y();
        // The caption's whole height is on the screen, across the screen's width.
        EXPECT_EQ(window.y(), screen.top());
        EXPECT_LE(window.x(), screen.left());
        EXPECT_GE(window.x() + host.width(), screen.right() + 1);
    });
}

INSTANTIATE_TEST_SUITE_P(ShippedThemes, WindowManagerThemes, ::testing::Values("normalstyle", "nightstyle"),
                         [](const ::testing::TestParamInfo<const char*>& theme) {
                             return std::string(theme.param);
                         });

}  // namespace
}  // namespace corvelle
