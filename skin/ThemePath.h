#pragma once

#include <string>
#include <string_view>

#include <QString>

namespace corvelle {

// The path a theme or an image is opened with: themes write Windows paths ("skin\normalstyle\theme.ini"),
// so "\" is a folder separator here as much as "/".
QString localThemePath(const QString& path);

// On the narrow (UTF-8) form of a path, both "\" and "/" separating folders. The folder part keeps its
// last separator and is empty when there is none; the file-name part is the whole path then.
std::string PathDirectoryPart(std::string_view path);
std::string PathFileNamePart(std::string_view path);

// Where the program finds a theme given by a relative path ("skin\normalstyle\theme.ini"): in the program's
// folder, else in its data folder (share/corvelle beside its bin folder), else in the working directory. The
// first of them that holds the file wins; when none does, the path as given (which then fails to load).
// An absolute path is taken as it is.
QString FindThemeFile(const QString& themePath);

// The file that an image value of the theme names: the value's file-name part in the theme file's folder,
// whatever folder the value itself gives ("images\top.bmp" is top.bmp beside the theme). For a theme path
// without a folder the image is looked for beside it, in the working directory.
QString ResolveThemeImage(const QString& themePath, const QString& value);
// The image's path as a person reads it (no doubled separators), for messages.
QString ShownThemeImage(const QString& themePath, const QString& value);

}  // namespace corvelle
