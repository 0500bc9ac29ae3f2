#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace corvelle {

// Turns a request to end the program (SIGTERM, SIGHUP when the terminal goes, SIGINT) into a call on the
// window's thread, where the program can end as if the user had closed its window: transfers cancelled,
// temporary files removed. While an object lives, those signals do nothing else; the first one that
// arrives is kept for the exit status.
class TerminationSignals : public QObject {
    Q_OBJECT

public:
    explicit TerminationSignals(std::function<void()> onRequest, QObject* parent = nullptr);
    ~TerminationSignals() override;
    TerminationSignals(const TerminationSignals&) = delete;
    TerminationSignals& operator=(const TerminationSignals&) = delete;

    // The number of the first signal that arrived, or 0.
    int received() const;

private:
    std::function<void()> m_onRequest;
    QSocketNotifier* m_notifier = nullptr;
};

}  // namespace corvelle
