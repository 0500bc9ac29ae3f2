/*
 * Turns the paths written in themes into ones that can be opened, and works out where a theme file
 * and its images lie. FindThemeFile tests its candidates on disk; the other functions work on the
 * text of a path alone.
 */
#include "skin/ThemePath.h"

#include <QDir>
#include <QFileInfo>

#include "platform/ProgramFolders.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

size_t lastSeparator(std::string_view path) {
    return path.find_last_of("\\/");
}

std::string narrow(const QString& text) {
    return wideToUtf8(text.toStdU16String());
}

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

}  // namespace

QString FindThemeFile(const QString& themePath) {
    const QString local = localThemePath(themePath);
    if (local.isEmpty() || QDir::isAbsolutePath(local)) {
        return themePath;
    }
    for (const std::filesystem::path& folder : {programFolder(), dataFolder()}) {
        // An empty path means the working directory to QDir, which would then be searched ahead of
        // its turn.
        if (folder.empty()) {
            continue;
        }
        const QString candidate = QDir(qtPath(folder)).filePath(local);
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    // Still relative and with its backslashes, so opening it needs localThemePath, as
    // ThemeFile::Read does; Qt then resolves it against the working directory.
    return themePath;
}

QString localThemePath(const QString& path) {
    QString local = path;
    local.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return local;
}

std::string PathDirectoryPart(std::string_view path) {
    const size_t separator = lastSeparator(path);
    // The + 1 keeps the separator: "skin\a.ini" gives "skin\" here and "a.ini" in
    // PathFileNamePart.
    return separator == std::string_view::npos ? std::string() : std::string(path.substr(0, separator + 1));
}

std::string PathFileNamePart(std::string_view path) {
    const size_t separator = lastSeparator(path);
    return std::string(separator == std::string_view::npos ? path : path.substr(separator + 1));
}

QString ResolveThemeImage(const QString& themePath, const QString& value) {
    // The folder already ends in a separator, so "skin/theme.ini" with "images\top.bmp" gives
    // "skin//top.bmp"; ShownThemeImage folds the doubled one.
    const std::string folder = PathDirectoryPart(narrow(themePath));
    const std::string name = PathFileNamePart(narrow(value));
    // A bare "/" would put the image in the root folder rather than beside a theme given without one.
    const std::string joined = folder.empty() ? name : folder + "/" + name;
    return QString::fromStdU16String(ansiToWide(joined));
}

QString ShownThemeImage(const QString& themePath, const QString& value) {
    return QDir::cleanPath(ResolveThemeImage(themePath, value));
}

}  // namespace corvelle
