/*
 * Builds the report from the caller's verdict and from the problem and notes that the ThemeFile
 * holds.
 */
#include "skin/ThemeReport.h"

#include "skin/ThemeFile.h"

namespace corvelle {

std::string ThemeReport(const QString& themePath, bool used, const ThemeFile& theme) {
    const std::string prefix = "corvelle: theme " + themePath.toStdString() + ": ";
    std::string report = prefix;
    if (used) {
        report += "used\n";
    } else if (!theme.problem().empty()) {
        // A file that was not read has nothing else to say.
        return report + "not used, " + theme.problem() + "; the window keeps its plain frame\n";
    } else {
        report += "not used, its frame cannot be drawn; the window keeps its plain frame\n";
    }
    // Notes gather only while values are being read, so the report has to be built after the
    // theme's readers have run.
    for (const std::string& note : theme.notes()) {
        report += prefix + note + '\n';
    }
    return report;
}

}  // namespace corvelle
