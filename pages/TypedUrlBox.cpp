#include "pages/TypedUrlBox.h"

#include <memory>

#include <sched.h>
#include <unistd.h>

#include "controls/ComboBox.h"
#include "history/AddressList.h"
#include "history/TypedAddressReader.h"
#include "platform/Note.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

// The reading runs only on a processor that has nothing else to do, so that it never slows the window's
// start-up, nor anything else of the desktop's.
void runWhenIdle() {
    sched_param none{};
    ::sched_setscheduler(::gettid(), SCHED_IDLE, &none);
}

QString boxText(const std::string& address) {
    return QString::fromStdU16String(ansiToWide(address));
}

}  // namespace

TypedUrlBox::TypedUrlBox(CComboBox& combo) : m_combo(&combo) {}

TypedUrlBox::~TypedUrlBox() {
    m_cancel = true;
    if (m_thread.joinable()) {
        m_thread.join();
    }
}

void TypedUrlBox::showRegistryUrls(const std::vector<std::string>& urls) {
    for (const std::string& url : urls) {
        m_own.push_back(TypedAddress{url, 0, {}});
    }
    m_own = mergeTypedAddresses(m_own, {}, TYPED_ADDRESS_LIMIT);
    for (size_t index = 0; index < m_own.size(); ++index) {
        m_combo->InsertString(static_cast<int>(index), boxText(m_own[index].address));
    }
    m_combo->SetCurSel(0);
}

void TypedUrlBox::readBrowsers(const UserFolders& folders) {
    std::vector<std::string> notes;
    std::vector<HistoryDatabase> databases = findHistoryDatabases(folders, notes);
    for (const std::string& note : notes) {
        printNote(note);
    }
    if (databases.empty() || m_thread.joinable()) {
        return;
    }
    m_reading = true;
    m_thread = std::thread([this, databases = std::move(databases)] {
        runWhenIdle();
        HistoryReadOptions options;
        options.cancel = &m_cancel;
        auto reading = std::make_shared<HistoryReading>(readTypedAddresses(databases, options));
        // Carried out by the window's thread; dropped if the box is gone by then.
        QMetaObject::invokeMethod(
            this,
            [this, reading] {
                for (const std::string& note : reading->notes) {
                    printNote(note);
                }
                addBrowserAddresses(reading->addresses);
                m_reading = false;
            },
            Qt::QueuedConnection);
    });
}

void TypedUrlBox::addBrowserAddresses(const std::vector<TypedAddress>& browsers) {
    if (!m_combo) {
        return;
    }
    // The first address shows in the edit field unless the user has typed or chosen something meanwhile.
    const bool untouched = m_combo->GetCurSel() == -1 && m_combo->currentText().isEmpty();
    const std::vector<TypedAddress> merged = mergeTypedAddresses(m_own, browsers, TYPED_ADDRESS_LIMIT);
    for (size_t index = m_own.size(); index < merged.size(); ++index) {
        m_combo->InsertString(-1, boxText(merged[index].address));
    }
    if (untouched) {
        m_combo->SetCurSel(0);
    }
}

}  // namespace corvelle
