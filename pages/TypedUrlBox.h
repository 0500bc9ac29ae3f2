#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <QObject>
#include <QPointer>

#include "history/BrowserHistory.h"
#include "history/TypedAddress.h"

namespace corvelle {

class CComboBox;

// The address box's list of typed addresses: the registry file's, listed at once, then the addresses the
// user typed in the browsers, added once they are read. The browsers' databases are read on a thread of
// the box's own, so the window shows without waiting for them; each address is listed once, at most
// TYPED_ADDRESS_LIMIT in all. Destroying the box stops the reading and waits for its thread, which looks
// at its cancel flag between files, while copying and while querying.
class TypedUrlBox : public QObject {
public:
    explicit TypedUrlBox(CComboBox& combo);
    ~TypedUrlBox() override;
    TypedUrlBox(const TypedUrlBox&) = delete;
    TypedUrlBox& operator=(const TypedUrlBox&) = delete;

    // Lists the registry file's addresses in their order and selects the first, so that its text shows.
    void showRegistryUrls(const std::vector<std::string>& urls);
    // Starts reading the history of the browsers whose profiles lie in folders.
    void readBrowsers(const UserFolders& folders);
    // True from readBrowsers() until the addresses read are in the box.
    bool isReading() const { return m_reading; }

private:
    void addBrowserAddresses(const std::vector<TypedAddress>& browsers);

    QPointer<CComboBox> m_combo;
    std::vector<TypedAddress> m_own;
    std::thread m_thread;
    std::atomic<bool> m_cancel{false};
    bool m_reading = false;
};

}  // namespace corvelle
