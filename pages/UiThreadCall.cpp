#include "pages/UiThreadCall.h"

#include <chrono>
#include <exception>
#include <future>
#include <memory>
#include <utility>

#include <QThread>

namespace corvelle {
namespace {

// How often a waiting worker looks at its cancel flag.
constexpr std::chrono::milliseconds CANCEL_POLL{20};

}  // namespace

UiThreadCall::UiThreadCall(QObject* parent) : QObject(parent) {}

void UiThreadCall::call(std::function<void()> work, const std::atomic<bool>& cancel) {
    if (QThread::currentThread() == thread()) {
        work();
        return;
    }
    if (cancel.load()) {
        throw CallAbandoned();
    }
    // Shared with the queued call, which may outlive this wait when the worker gives up.
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> result = done->get_future();
    QMetaObject::invokeMethod(
        this,
        [work = std::move(work), done] {
            try {
                work();
                done->set_value();
            } catch (...) {
                done->set_exception(std::current_exception());
            }
        },
        Qt::QueuedConnection);
    while (result.wait_for(CANCEL_POLL) != std::future_status::ready) {
        if (cancel.load()) {
            throw CallAbandoned();
        }
    }
    result.get();
}

}  // namespace corvelle
