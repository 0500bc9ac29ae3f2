/*
 * Lists typed addresses from two sources as records. The registry file's addresses are gathered
 * first, then those of the browsers if the setting asks for them, and the merged list goes through
 * one RecordPrinter. Trouble met while reading either source becomes a note, and the list is still
 * printed.
 */
#include "cli/HistoryCommand.h"

#include <cerrno>
#include <ctime>
#include <string>
#include <vector>

#include "cli/Command.h"
#include "cli/Interrupt.h"
#include "history/AddressList.h"
#include "history/HistorySetting.h"
#include "history/RegistryTypedUrls.h"
#include "history/TypedAddressReader.h"
#include "platform/FileError.h"
#include "platform/Note.h"
#include "platform/Registry.h"
#include "platform/Settings.h"

namespace corvelle::cli {
namespace {

// "2024-01-01T12:00:00Z"; empty when the time is not known.
std::string timeText(int64_t microseconds) {
    if (microseconds == 0) {
        return {};
    }
    // Whole seconds are enough here: 1704110400999999 becomes 1704110400, shown as
    // 2024-01-01T12:00:00Z.
    const std::time_t seconds = static_cast<std::time_t>(microseconds / 1000000);
    std::tm utc{};
    char text[32];
    // gmtime_r fails when the year does not fit its field, and strftime returns 0 when the text
    // does not fit the buffer; either way the time counts as unknown.
    if (::gmtime_r(&seconds, &utc) == nullptr ||
        std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0) {
        return {};
    }
    return text;
}

std::vector<TypedAddress> registryAddresses() {
    std::string problem;
    std::vector<TypedAddress> own;
    for (std::string& url : registryTypedUrls(&problem)) {
        // The registry file gives no time, so 0 is stored and timeText later leaves that field
        // empty.
        own.push_back(TypedAddress{std::move(url), 0, registryFilePath().string()});
    }
    if (!problem.empty()) {
        printNote("the registry file's typed addresses are not read: " + problem);
    }
    return own;
}

}  // namespace

int runHistory(const Arguments& arguments) {
    InterruptGuard guard;
    const std::vector<TypedAddress> own = registryAddresses();
    std::vector<TypedAddress> browsers;
    if (readBrowsersWanted(Settings())) {
        std::vector<std::string> notes;
        const std::vector<HistoryDatabase> databases = findHistoryDatabases(UserFolders::current(), notes);
        HistoryReadOptions options;
        options.cancel = &interruptFlag();
        HistoryReading reading = readTypedAddresses(databases, options);
        // Tested before the notes and the list are printed, so a cancelled reading is not shown as
        // if it were whole.
        if (interrupted()) {
            return interruptedExitCode();
        }
        notes.insert(notes.end(), reading.notes.begin(), reading.notes.end());
        for (const std::string& note : notes) {
            printNote(note);
        }
        browsers = std::move(reading.addresses);
    }
    RecordPrinter printer(recordFormat(arguments));
    for (const TypedAddress& address : mergeTypedAddresses(own, browsers, TYPED_ADDRESS_LIMIT)) {
        printer.print({address.address, timeText(address.typedAt), address.source});
    }
    // The printer still holds the last records at this point; without this flush a short list
    // would never be written.
    if (!printer.flush()) {
        printNote("cannot write the list: " + errnoText(errno));
        return EXIT_PARTIAL;
    }
    return EXIT_OK;
}

}  // namespace corvelle::cli
