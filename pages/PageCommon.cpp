/*
 * Builds file system paths from raw bytes, or from a QString encoded to bytes first.
 */
#include "pages/PageCommon.h"

#include <QFile>

namespace corvelle {

std::filesystem::path localPath(const QByteArray& bytes) {
    return std::filesystem::path(bytes.toStdString());
}

std::filesystem::path localPath(const QString& name) {
    return localPath(QFile::encodeName(name));
}

}  // namespace corvelle
