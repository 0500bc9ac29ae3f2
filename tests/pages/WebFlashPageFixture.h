#pragma once

#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>

#include "app/PageHostDlg.h"
#include "app/WebPreview.h"
#include "controls/ComboBox.h"
#include "controls/Dialogs.h"
#include "controls/ListCtrl.h"
#include "pages/WebFlashDlg.h"
#include "res/ResourceIds.h"
#include "tests/pages/WebSite.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempDir.h"

// The main window with the Web flash page against a web site on loopback, for the page's tests.
namespace corvelle::test {

namespace fs = std::filesystem;
using Serve = WebSite::Serve;

inline constexpr int SCAN_TIMEOUT_MS = 20000;
// The preview starts its player before it asks for the movie.
inline constexpr int PLAYER_TIMEOUT_MS = 60000;
inline constexpr int PREVIEW_TIMEOUT_MS = 30000;

// Answers the page's dialogs as a user would, and notes what was asked and shown.
class AnsweringDialogs : public Dialogs {
public:
    struct Message {
        QString text;
        QString caption;
        Icon icon;
    };

    QString saveFileName(QWidget*, const QString& filter, const QString& defaultSuffix) override {
        saveAsked.emplace_back(filter, defaultSuffix);
        return next(saveAnswers);
    }
    QString existingFolder(QWidget*, const QString& title) override {
        folderTitles.push_back(title);
        return next(folderAnswers);
    }
    void message(QWidget*, const QString& text, const QString& caption, Icon icon) override {
        messages.push_back(Message{text, caption, icon});
    }

    std::deque<QString> saveAnswers;  // an empty answer is a cancel
    std::deque<QString> folderAnswers;
    std::vector<std::pair<QString, QString>> saveAsked;
    std::vector<QString> folderTitles;
    std::vector<Message> messages;

private:
    static QString next(std::deque<QString>& answers) {
        if (answers.empty()) {
            return {};
        }
        QString answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

inline QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

inline std::string localName(const fs::path& path) {
    return path.string();
}

using Rows = std::vector<std::pair<QString, QString>>;

// The main window with the Web flash page, shown as the program shows it, against a loopback site, with
// a registry and folders of the test's own.
class WebFlashPage : public ::testing::Test {
protected:
    void SetUp() override {
        environment.set("XDG_CONFIG_HOME", localName(home / "config"));
        // No browser profile of the machine's user reaches the address box.
        environment.set("HOME", localName(home / "home"));
        setDialogs(&answers);
        ASSERT_TRUE(host.RegisterPage(page, QStringLiteral("Web flash")));
        host.SetDialogTitle(QStringLiteral("Corvelle"));
        host.SetFixedBannerText(QStringLiteral("Corvelle"));
    }

    void TearDown() override { setDialogs(nullptr); }

    // Runs the host; the script runs once the window is up. A script that leaves it open has it closed.
    void run(const std::function<void()>& script) {
        bool ran = false;
        QTimer::singleShot(0, &host, [&] {
            ran = true;
            // The preview's web view comes right after the window's first frame; the web engine it starts
            // takes the window's thread for a while, which the script's timings must not meet.
            if (!QTest::qWaitForWindowActive(&host)) {
                ADD_FAILURE() << "the window never became active";
            } else if (!QTest::qWaitFor([&] { return preview() != nullptr; }, PREVIEW_TIMEOUT_MS)) {
                ADD_FAILURE() << "the preview never came";
            } else {
                script();
            }
            if (host.isVisible()) {
                host.close();
            }
        });
        host.DoModal();
        EXPECT_TRUE(ran);
    }

    CComboBox* combo() const { return page.GetDlgItem<CComboBox>(IDC_ADDRESS); }
    CListCtrl* list() const { return page.GetDlgItem<CListCtrl>(IDC_WEB_LIST); }
    QPushButton* button(int id) const { return page.GetDlgItem<QPushButton>(id); }
    QWebEngineView* preview() const { return webViewIn(page.GetDlgItem(IDC_PREVIEW)); }

    void typeAddress(const std::string& address) {
        combo()->lineEdit()->clear();
        QTest::keyClicks(combo()->lineEdit(), qs(address));
    }

    void click(int id) { QTest::mouseClick(button(id), Qt::LeftButton); }

    // Types the address, presses "Go" and waits for the scan to end.
    void scan(const std::string& address) {
        typeAddress(address);
        click(IDC_GO);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.isScanning(); }, SCAN_TIMEOUT_MS));
        QCoreApplication::processEvents();
    }

    Rows rows() const {
        Rows shown;
        for (int row = 0; row < list()->GetItemCount(); ++row) {
            shown.emplace_back(list()->GetItemText(row, 0), list()->GetItemText(row, 1));
        }
        return shown;
    }

    void clickRow(int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        list()->scrollTo(list()->model()->index(row, 1));
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, modifiers,
                          list()->visualRect(list()->model()->index(row, 1)).center());
    }

    void selectRow(int row) {
        list()->clearSelection();
        list()->selectRow(row);
    }

    // The site's page with these movies, scanned.
    void scanMovies(const std::vector<std::pair<std::string, Serve>>& movies) {
        std::vector<std::string> references;
        for (const auto& [path, how] : movies) {
            site.add("/site/" + path, movieBytes(path), how);
            references.push_back(path);
        }
        site.add("/site/index.html", moviePage(references));
        scan(site.typed("/site/index.html"));
    }

    TempDir home;
    ScopedEnvironment environment;
    AnsweringDialogs answers;
    WebSite site;
    CWebFlashDlg page;
    CPageHostDlg host;
};

}  // namespace corvelle::test
