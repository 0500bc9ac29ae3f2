#pragma once

#include <atomic>
#include <functional>
#include <stdexcept>

#include <QObject>

namespace corvelle {

// A call from a worker thread was given up because its cancel flag was set before the work had run.
class CallAbandoned : public std::runtime_error {
public:
    CallAbandoned() : std::runtime_error("the window is closing") {}
};

// Carries work from a worker thread over to the thread this object lives on (the user-interface thread)
// and waits until it has run there, as a sent window message would. The wait checks the caller's cancel
// flag several times a second, so a worker never hangs on a user-interface thread that has stopped
// handling events to wait for that worker. Destroying the object drops the work still queued for it: the
// owner destroys it only after the workers that call it have ended.
class UiThreadCall : public QObject {
    Q_OBJECT

public:
    explicit UiThreadCall(QObject* parent = nullptr);

    // Runs work on this object's thread and returns once it has run; an exception of the work passes to
    // the caller. Throws CallAbandoned when cancel is set before the work has run. Called on this
    // object's own thread, it runs the work at once.
    void call(std::function<void()> work, const std::atomic<bool>& cancel);
};

}  // namespace corvelle
