#pragma once

#include <QHash>

class QEvent;
class QMetaObject;
class QWidget;

namespace corvelle {

class CWindowHookMap;

// What the chain ends in: the widget's own handling of an event (its event()), past every hook.
using WindowProc = bool (*)(QWidget* window, QEvent* event);

// Lets an object that is not the widget see every event sent to the widget before the widget's own
// handling does. Several hooks on one widget form a chain, the most recently attached first; each passes
// what it leaves alone on with CallPrevious. One event filter per hooked widget hands each event to the
// first hook of its chain; it comes after the application's own filters (the dialogs' key filtering)
// and before the widget. The end of the chain calls the widget's event() itself, so event filters that
// were installed on the widget before its first hook do not see what the chain passes on (those
// installed later see everything first); and the event counts as taken for Qt, while the widget's
// accepting or ignoring it still decides whether a mouse or key event goes on to the parent. An event
// that reaches the filter for a widget without a chain goes to the widget as if it had never been hooked.
//
// A hook attached to a widget that is already attached is detached from its old place first. A hooked
// widget that is being destroyed loses all its hooks before its own part of the destruction sends any
// event (Qt's QWidget destructor sends focus, hide and destroy events): no hook sees a widget that is
// half gone, nor one that is gone. Hooks, their widgets and the map belong to the user-interface thread.
class CWindowHook {
public:
    CWindowHook() = default;
    virtual ~CWindowHook();
    CWindowHook(const CWindowHook&) = delete;
    CWindowHook& operator=(const CWindowHook&) = delete;

    // Attaches this hook as the first of the window's chain, or with null detaches it. Always true. A hook
    // whose widget is destroyed is detached through Hook(nullptr), so an override learns of it there.
    virtual bool Hook(QWidget* window);
    virtual bool IsHooked() const { return hwnd != nullptr; }

    // The base passes the event on: to the next hook, at the end of the chain to the widget's own
    // handling; its result is theirs. A hook overrides this to handle what it wants.
    virtual bool HandleMessage(QEvent* event);
    // Passes the event being handled now (on this thread, for this hook's widget) on, as the base
    // HandleMessage does. False, passing nothing, outside the handling of an event of this widget.
    virtual bool CallPrevious();

    QWidget* window() const { return hwnd; }
    CWindowHook* nextHook() const { return next; }
    WindowProc previousProcedure() const { return previousProc; }

private:
    friend void Unhook(CWindowHookMap& map, CWindowHook* hook);

    QWidget* hwnd = nullptr;
    WindowProc previousProc = nullptr;  // the same for every hook of one chain
    CWindowHook* next = nullptr;        // attached before this one, not owned
};

// From each hooked widget to the first hook of its chain.
class CWindowHookMap {
public:
    CWindowHook* Lookup(const QWidget* window) const;
    void SetAt(QWidget* window, CWindowHook* first);
    void RemoveKey(const QWidget* window);
    int GetCount() const { return static_cast<int>(m_entries.size()); }

    // True once the widget's destruction has gone past the most derived class it has been seen as.
    bool IsBeingDestroyed(const QWidget* window);

private:
    struct Entry {
        CWindowHook* first = nullptr;
        const QMetaObject* seenAs = nullptr;
    };
    QHash<const QWidget*, Entry> m_entries;
};

CWindowHookMap& HookMap();

// Takes the hook out of its widget's chain (when it is in it); the last one out lets the widget go. The
// hook's own fields stay as they were.
void Unhook(CWindowHookMap& map, CWindowHook* hook);

}  // namespace corvelle
