#pragma once

#include <filesystem>

#include <QByteArray>
#include <QString>

namespace corvelle {

// What both pages say when they save movies, in the program's own words.
inline const QString WARNING_CAPTION = QStringLiteral("Warning");
inline const QString NOTHING_SELECTED_MESSAGE = QStringLiteral("Please select a file to save");
// The Save dialog's one filter and the suffix it adds to a name typed without one.
inline const QString SAVE_FILTER = QStringLiteral("Save as  (*.swf)");
inline const QString SAVE_SUFFIX = QStringLiteral("SWF");
// The title of the folder chooser of Save All.
inline const QString SAVE_ALL_FOLDER_TITLE = QStringLiteral("Select Add Folder.");

// A path as the file system takes it: from the bytes it names, or from a name the user chose in a dialog
// (in the file system's encoding).
std::filesystem::path localPath(const QByteArray& bytes);
std::filesystem::path localPath(const QString& name);

}  // namespace corvelle
