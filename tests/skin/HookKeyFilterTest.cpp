// The dialogs' key filtering (PreTranslateMessage) is installed on the application, so it sees a key
// press before any event filter of the widget, and so before any hook.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include "controls/Dialog.h"
#include "skin/WindowHook.h"

namespace corvelle {
namespace {

using Log = std::vector<std::string>;

class KeyDialog : public CDialog {
public:
    explicit KeyDialog(Log& log) : CDialog(0), m_log(log) {}

    // Keeps X for itself.
    bool PreTranslateMessage(QKeyEvent* event) override {
        m_log.push_back("PreTranslateMessage");
        return event->key() == Qt::Key_X;
    }

private:
    Log& m_log;
};

class KeyHook : public CWindowHook {
public:
    explicit KeyHook(Log& log) : m_log(log) {}

    bool HandleMessage(QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            m_log.push_back("hook");
        }
        return CallPrevious();
    }

private:
    Log& m_log;
};

TEST(HookAndKeyFilter, DialogsFilterKeysBeforeAnyHook) {
    Log log;
    KeyDialog dialog(log);
    auto* edit = new QLineEdit(&dialog);
    KeyHook hook(log);
    hook.Hook(edit);

    QKeyEvent a(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    QCoreApplication::sendEvent(edit, &a);
    EXPECT_EQ(log, (Log{"PreTranslateMessage", "hook"}));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));

    log.clear();
    QKeyEvent x(QEvent::KeyPress, Qt::Key_X, Qt::NoModifier, QStringLiteral("x"));
    QCoreApplication::sendEvent(edit, &x);
    EXPECT_EQ(log, (Log{"PreTranslateMessage"}));
    EXPECT_EQ(edit->text(), QStringLiteral("a"));
}

}  // namespace
}  // namespace corvelle
