#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

#include "skin/WindowHook.h"

namespace corvelle {
namespace {

using Log = std::vector<std::string>;

QEvent::Type message(int number) {
    return static_cast<QEvent::Type>(QEvent::User + number);
}

int numberOf(const QEvent* event) {
    return event->type() - QEvent::User;
}

bool send(QWidget* window, int number) {
    QEvent event(message(number));
    return QCoreApplication::sendEvent(window, &event);
}

// A widget that notes the messages it handles itself ("name:n") and handles only message 1.
class RecordingWidget : public QWidget {
public:
    RecordingWidget(std::string name, Log& log, QWidget* parent = nullptr)
        : QWidget(parent), m_name(std::move(name)), m_log(log) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() >= QEvent::User) {
            m_log.push_back(m_name + ":" + std::to_string(numberOf(event)));
            return numberOf(event) == 1;
        }
        return QWidget::event(event);
    }

private:
    std::string m_name;
    Log& m_log;
};

// A hook that notes the messages it sees and passes them on, unless told to keep them. When told to,
// message 9 makes it send message 2 to its widget first, and pass message 9 on afterwards.
class RecordingHook : public CWindowHook {
public:
    RecordingHook(std::string name, Log& log) : m_name(std::move(name)), m_log(log) {}

    bool HandleMessage(QEvent* event) override {
        ++seen;
        if (event->type() < QEvent::User) {
            return CallPrevious();
        }
        m_log.push_back(m_name);
        if (numberOf(event) == 9 && nests) {
            send(window(), 2);
        }
        return keep ? true : CallPrevious();
    }

    bool keep = false;
    bool nests = false;
    int seen = 0;

private:
    std::string m_name;
    Log& m_log;
};

class HookChain : public ::testing::Test {
protected:
    Log sent(QWidget* window, int number) {
        log.clear();
        send(window, number);
        return log;
    }

    Log log;
    RecordingWidget widget{"widget", log};
    RecordingHook a{"A", log};
    RecordingHook b{"B", log};
};

TEST_F(HookChain, MostRecentHookFirstThenTheWidget) {
    EXPECT_TRUE(a.Hook(&widget));
    EXPECT_TRUE(b.Hook(&widget));
    EXPECT_EQ(sent(&widget, 1), (Log{"B", "A", "widget:1"}));
    EXPECT_EQ(HookMap().Lookup(&widget), &b);
    EXPECT_EQ(b.nextHook(), &a);
    EXPECT_EQ(a.nextHook(), nullptr);
    EXPECT_NE(a.previousProcedure(), nullptr);
    EXPECT_EQ(b.previousProcedure(), a.previousProcedure());
}

TEST_F(HookChain, RemovingALaterHookKeepsTheFirst) {
    a.Hook(&widget);
    b.Hook(&widget);
    EXPECT_TRUE(a.Hook(nullptr));
    EXPECT_FALSE(a.IsHooked());
    EXPECT_EQ(a.previousProcedure(), nullptr);
    EXPECT_TRUE(b.IsHooked());
    EXPECT_EQ(sent(&widget, 1), (Log{"B", "widget:1"}));
    b.Hook(nullptr);
    EXPECT_EQ(sent(&widget, 1), (Log{"widget:1"}));
    EXPECT_EQ(HookMap().Lookup(&widget), nullptr);
}

TEST_F(HookChain, RemovingTheFirstHookKeepsTheRest) {
    a.Hook(&widget);
    b.Hook(&widget);
    b.Hook(nullptr);
    EXPECT_EQ(sent(&widget, 1), (Log{"A", "widget:1"}));
    EXPECT_EQ(HookMap().Lookup(&widget), &a);
    a.Hook(nullptr);
    EXPECT_FALSE(a.IsHooked());
    EXPECT_EQ(sent(&widget, 1), (Log{"widget:1"}));
}

TEST_F(HookChain, DetachingADetachedHookChangesNothing) {
    const int hooked = HookMap().GetCount();
    EXPECT_TRUE(a.Hook(nullptr));
    EXPECT_FALSE(a.IsHooked());
    EXPECT_EQ(HookMap().GetCount(), hooked);
    EXPECT_EQ(sent(&widget, 1), (Log{"widget:1"}));
}

TEST_F(HookChain, AttachingAnAttachedHookMovesIt) {
    RecordingWidget other{"other", log};
    RecordingHook c{"C", log};
    a.Hook(&widget);
    b.Hook(&widget);
    c.Hook(&other);
    a.Hook(&other);  // from the end of one chain to the front of another
    EXPECT_EQ(sent(&widget, 1), (Log{"B", "widget:1"}));
    EXPECT_EQ(sent(&other, 1), (Log{"A", "C", "other:1"}));
    c.Hook(&other);  // from the end of its own chain to the front
    EXPECT_EQ(sent(&other, 1), (Log{"C", "A", "other:1"}));
    c.Hook(&other);  // already first: stays, and the chain has no loop
    EXPECT_EQ(sent(&other, 1), (Log{"C", "A", "other:1"}));
    a.Hook(nullptr);
    c.Hook(nullptr);
    EXPECT_EQ(sent(&other, 1), (Log{"other:1"}));
}

TEST_F(HookChain, DestroyedHookLeavesTheChain) {
    a.Hook(&widget);
    {
        RecordingHook middle{"M", log};
        middle.Hook(&widget);
        b.Hook(&widget);
        EXPECT_EQ(sent(&widget, 1), (Log{"B", "M", "A", "widget:1"}));
    }
    EXPECT_EQ(sent(&widget, 1), (Log{"B", "A", "widget:1"}));
}

TEST_F(HookChain, KeptMessagesNeverReachTheWidget) {
    a.Hook(&widget);
    b.Hook(&widget);
    b.keep = true;
    EXPECT_EQ(sent(&widget, 1), (Log{"B"}));
}

TEST_F(HookChain, TheWidgetsAnswerComesBack) {
    a.Hook(&widget);
    EXPECT_TRUE(send(&widget, 1));  // the dispatch itself always reports the event as taken
    QEvent handled(message(1));
    QEvent unknown(message(3));
    EXPECT_TRUE(a.CWindowHook::HandleMessage(&handled));
    EXPECT_FALSE(a.CWindowHook::HandleMessage(&unknown));
}

TEST_F(HookChain, NestedMessageHasItsOwnCurrentMessage) {
    a.Hook(&widget);
    b.Hook(&widget);
    // B sends 2 while it handles 9; its CallPrevious afterwards still passes 9 on.
    b.nests = true;
    EXPECT_EQ(sent(&widget, 9), (Log{"B", "B", "A", "widget:2", "A", "widget:9"}));
}

TEST_F(HookChain, CallPreviousOnlyPassesOnAMessageOfItsWidget) {
    RecordingWidget other{"other", log};
    a.Hook(&widget);
    b.Hook(&other);
    EXPECT_FALSE(a.CallPrevious());  // no message being handled
    EXPECT_TRUE(log.empty());

    // While the other widget's message is handled, A has nothing of its own to pass on.
    class Asking : public CWindowHook {
    public:
        explicit Asking(CWindowHook& asked) : m_asked(asked) {}
        bool HandleMessage(QEvent* event) override {
            answer = m_asked.CallPrevious();
            return CWindowHook::HandleMessage(event);
        }
        bool answer = true;

    private:
        CWindowHook& m_asked;
    } asking(a);
    asking.Hook(&other);
    EXPECT_EQ(sent(&other, 1), (Log{"B", "other:1"}));
    EXPECT_FALSE(asking.answer);
}

TEST_F(HookChain, MouseEventsAWidgetIgnoresStillGoToItsParent) {
    Log presses;
    class Parent : public QWidget {
    public:
        explicit Parent(Log& log) : m_log(log) {}

    protected:
        void mousePressEvent(QMouseEvent*) override { m_log.push_back("parent pressed"); }

    private:
        Log& m_log;
    } parent(presses);
    parent.resize(100, 100);
    auto* child = new QWidget(&parent);
    child->setGeometry(10, 10, 50, 50);
    parent.show();
    a.Hook(child);
    QTest::mousePress(child, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(child, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(presses, (Log{"parent pressed"}));
    EXPECT_GT(a.seen, 0);
    a.Hook(nullptr);
}

// Qt's own destructor of a widget still sends it events (focus, hide, destroy); by then the hooks are
// gone, and a destroyed widget's hooks can go onto another widget.
TEST(HookedWidgetDestruction, DetachesEveryHookFirst) {
    Log log;
    RecordingHook a{"A", log};
    RecordingHook b{"B", log};
    QWidget window;
    auto* button = new QPushButton(QStringLiteral("Go"), &window);
    window.show();
    button->setFocus();
    QApplication::processEvents();
    a.Hook(button);
    b.Hook(button);
    send(button, 1);
    const int seenByA = a.seen;
    const int seenByB = b.seen;
    delete button;
    EXPECT_FALSE(a.IsHooked());
    EXPECT_FALSE(b.IsHooked());
    EXPECT_EQ(a.seen, seenByA);
    EXPECT_EQ(b.seen, seenByB);
    EXPECT_EQ(HookMap().Lookup(button), nullptr);

    RecordingWidget other{"other", log};
    a.Hook(&other);
    log.clear();
    send(&other, 1);
    EXPECT_EQ(log, (Log{"A", "other:1"}));
}

// A hook that lives as long as its widget: it goes when it is detached.
class OwnedByItsWidget : public CWindowHook {
public:
    explicit OwnedByItsWidget(int& gone) : m_gone(gone) {}
    ~OwnedByItsWidget() override { ++m_gone; }

    bool Hook(QWidget* window) override {
        const bool result = CWindowHook::Hook(window);
        if (window == nullptr) {
            delete this;
        }
        return result;
    }

private:
    int& m_gone;
};

TEST(HookedWidgetDestruction, HooksLearnOfItThroughHookWithNull) {
    Log log;
    int gone = 0;
    RecordingHook kept{"kept", log};
    auto* widget = new RecordingWidget("widget", log);
    (new OwnedByItsWidget(gone))->Hook(widget);
    kept.Hook(widget);
    (new OwnedByItsWidget(gone))->Hook(widget);
    send(widget, 1);
    EXPECT_EQ(log, (Log{"kept", "widget:1"}));
    delete widget;
    EXPECT_EQ(gone, 2);
    EXPECT_FALSE(kept.IsHooked());
}

TEST(HookedWidgetDestruction, PlainWidgetLosesItsHooksBeforeItIsGone) {
    Log log;
    RecordingHook a{"A", log};
    auto window = std::make_unique<QWidget>();
    a.Hook(window.get());
    // The address the widget had: the map must not keep it, for a widget made later at the same address
    // would find the gone widget's chain. Only compared, never followed.
    const QWidget* address = window.get();
    const int entries = HookMap().GetCount();
    ASSERT_EQ(HookMap().Lookup(address), &a);
    window.reset();
    EXPECT_FALSE(a.IsHooked());
    EXPECT_EQ(HookMap().Lookup(address), nullptr);
    EXPECT_EQ(HookMap().GetCount(), entries - 1);
}

}  // namespace
}  // namespace corvelle
