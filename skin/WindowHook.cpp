#include "skin/WindowHook.h"

#include <QEvent>
#include <QMetaObject>
#include <QWidget>

namespace corvelle {
namespace {

struct CurrentMessage {
    QWidget* window = nullptr;
    QEvent* event = nullptr;
};

thread_local CurrentMessage currentMessage;

// Every nested event has its own current message; the outer one is back when it returns.
class MessageScope {
public:
    MessageScope(QWidget* window, QEvent* event) : m_saved(currentMessage) {
        currentMessage = {window, event};
    }
    ~MessageScope() { currentMessage = m_saved; }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    CurrentMessage m_saved;
};

bool widgetOwnHandling(QWidget* window, QEvent* event) {
    // QObject::event is public where QWidget::event is not; the call still reaches the widget's override.
    QObject* object = window;
    return object->event(event);
}

void detachAll(QWidget* window) {
    while (CWindowHook* first = HookMap().Lookup(window)) {
        first->Hook(nullptr);
    }
}

class HookFilter : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) {
            return false;
        }
        auto* window = static_cast<QWidget*>(watched);
        CWindowHookMap& map = HookMap();
        CWindowHook* first = map.Lookup(window);
        if (first == nullptr) {
            return false;  // not ours (any more): the widget handles it as if never hooked
        }
        if (event->type() == QEvent::Destroy || map.IsBeingDestroyed(window)) {
            detachAll(window);
            return false;
        }
        const MessageScope scope(window, event);
        first->HandleMessage(event);
        // The chain has delivered the event (or kept it from the widget); whether the widget accepted
        // it still decides whether Qt offers a mouse or key event to the parent.
        return true;
    }
};

HookFilter& hookFilter() {
    static HookFilter filter;
    return filter;
}

WindowProc subclassWindow(QWidget* window) {
    window->installEventFilter(&hookFilter());
    return widgetOwnHandling;
}

}  // namespace

CWindowHook::~CWindowHook() {
    if (hwnd != nullptr) {
        Unhook(HookMap(), this);
    }
    previousProc = nullptr;
    hwnd = nullptr;
    next = nullptr;
}

bool CWindowHook::Hook(QWidget* window) {
    if (hwnd != nullptr) {
        Unhook(HookMap(), this);
        previousProc = nullptr;
        hwnd = nullptr;
        // A detached hook passes nothing on; a stale next could be a hook that is gone by then.
        next = nullptr;
    }
    if (window == nullptr) {
        return true;
    }
    CWindowHookMap& map = HookMap();
    next = map.Lookup(window);
    map.SetAt(window, this);
    previousProc = next == nullptr ? subclassWindow(window) : next->previousProc;
    hwnd = window;
    return true;
}

bool CWindowHook::HandleMessage(QEvent* event) {
    if (next != nullptr) {
        return next->HandleMessage(event);
    }
    if (hwnd != nullptr && previousProc != nullptr) {
        return previousProc(hwnd, event);
    }
    return false;
}

bool CWindowHook::CallPrevious() {
    if (hwnd == nullptr || currentMessage.window != hwnd) {
        return false;
    }
    return CWindowHook::HandleMessage(currentMessage.event);
}

CWindowHook* CWindowHookMap::Lookup(const QWidget* window) const {
    const auto found = m_entries.constFind(window);
    return found == m_entries.cend() ? nullptr : found->first;
}

void CWindowHookMap::SetAt(QWidget* window, CWindowHook* first) {
    Entry& entry = m_entries[window];
    entry.first = first;
    if (entry.seenAs == nullptr) {
        entry.seenAs = window->metaObject();
    }
}

void CWindowHookMap::RemoveKey(const QWidget* window) {
    m_entries.remove(window);
}

bool CWindowHookMap::IsBeingDestroyed(const QWidget* window) {
    const auto found = m_entries.find(window);
    if (found == m_entries.end()) {
        return false;
    }
    // While a widget is destroyed its class goes back up its ancestors; while it is built (a hook can be
    // attached from a constructor), down to the most derived.
    const QMetaObject* now = window->metaObject();
    if (now == found->seenAs) {
        return false;
    }
    if (found->seenAs->inherits(now)) {
        return true;
    }
    found->seenAs = now;
    return false;
}

CWindowHookMap& HookMap() {
    static CWindowHookMap map;
    return map;
}

void Unhook(CWindowHookMap& map, CWindowHook* hook) {
    QWidget* window = hook->hwnd;
    CWindowHook* first = map.Lookup(window);
    if (first == hook) {
        if (hook->next != nullptr) {
            map.SetAt(window, hook->next);
        } else {
            map.RemoveKey(window);
            window->removeEventFilter(&hookFilter());
        }
        return;
    }
    for (CWindowHook* at = first; at != nullptr; at = at->next) {
        if (at->next == hook) {
            at->next = hook->next;
            return;
        }
    }
}

}  // namespace corvelle
