// The program's way to its preview: it does not link the web engine; the engine's library is loaded with
// the first preview, from the preview module where the program keeps it, and the preview plays in the
// page's window without that window being made anew.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTest>
#include <QWindow>

#include "app/PageDlg.h"
#include "app/PreviewCtrl.h"
#include "res/ResourceIds.h"

namespace corvelle {
namespace {

constexpr int PAGE_TIMEOUT_MS = 60'000;

bool webEngineLoaded() {
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libQt6WebEngineCore");
}

// The web view the module made, found as any widget of its class: this program knows no more of it.
QWidget* anyWebView() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        for (QWidget* widget : window->findChildren<QWidget*>()) {
            if (widget->inherits("QWebEngineView")) {
                return widget;
            }
        }
    }
    return nullptr;
}

TEST(PreviewModule, LoadsTheEngineWithTheFirstPreviewAndPlaysInThePagesWindow) {
    CPageDlg page{IDD_WEB_FLASH};
    ASSERT_TRUE(page.Create(IDD_WEB_FLASH, nullptr));
    CPreviewCtrl preview;
    ASSERT_TRUE(preview.CreateOverPlaceholder(IDC_PREVIEW, &page));
    EXPECT_TRUE(preview.LoadFromResource(IDR_HTML_START));
    QCoreApplication::processEvents();
    EXPECT_FALSE(webEngineLoaded()) << "loaded before the page's window showed";

    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    const WId window = page.winId();
    ASSERT_TRUE(QTest::qWaitFor([&] { return preview.GetControl() != nullptr; }, PAGE_TIMEOUT_MS))
        << "no preview: the module did not load";
    EXPECT_TRUE(webEngineLoaded());
    QWidget* view = anyWebView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return view->property("title").toString() == QStringLiteral("Corvelle"); }, PAGE_TIMEOUT_MS))
        << "the start page did not come: " << view->property("url").toString().toStdString();
    EXPECT_EQ(view->window()->windowHandle()->parent(), page.windowHandle());
    EXPECT_EQ(view->size(), preview.GetControl()->size());
    EXPECT_EQ(page.winId(), window) << "the page's window was made anew";
}

}  // namespace
}  // namespace corvelle
