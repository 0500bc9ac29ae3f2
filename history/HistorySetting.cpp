/*
 * Looks up the browser-history switch, with true as its fallback value.
 */
#include "history/HistorySetting.h"

#include "platform/Settings.h"

namespace corvelle {

bool readBrowsersWanted(const Settings& settings) {
    return settings.getBool(HISTORY_SECTION, READ_BROWSERS_KEY, true);
}

}  // namespace corvelle
