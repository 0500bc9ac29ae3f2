#pragma once

#include <string_view>

namespace corvelle {

class Settings;

// The setting that lets the program read the browsers' history: [History] ReadBrowsers in settings.ini,
// true unless the user set it to false.
inline constexpr std::string_view HISTORY_SECTION = "History";
inline constexpr std::string_view READ_BROWSERS_KEY = "ReadBrowsers";

bool readBrowsersWanted(const Settings& settings);

}  // namespace corvelle
