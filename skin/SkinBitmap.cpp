#include "skin/SkinBitmap.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>

#include "skin/ThemePath.h"

namespace corvelle {
namespace {

std::int64_t littleEndian(const QByteArray& bytes, int offset, int size) {
    std::uint32_t value = 0;
    for (int i = size - 1; i >= 0; --i) {
        value = value << 8 | static_cast<std::uint8_t>(bytes[offset + i]);
    }
    // Sizes in a bitmap header are signed (a negative height means rows stored top down).
    return size == 2 ? static_cast<std::int16_t>(value) : static_cast<std::int32_t>(value);
}

// False for a BMP file shorter than its header says. Qt's reader stops at the end of such a file and
// reports success, leaving the rows it never read as whatever the memory held.
bool bitmapFileComplete(QFile& file) {
    const QByteArray header = file.peek(54);
    if (header.size() < 26 || !header.startsWith("BM")) {
        return true;  // not a BMP (or too short to be one: the reader fails it)
    }
    const std::int64_t pixelsAt = littleEndian(header, 10, 4);
    const std::int64_t infoSize = littleEndian(header, 14, 4);
    std::int64_t width = 0, height = 0, bitsPerPixel = 0, compression = 0, imageSize = 0;
    if (infoSize == 12) {
        width = littleEndian(header, 18, 2);
        height = littleEndian(header, 20, 2);
        bitsPerPixel = littleEndian(header, 24, 2);
    } else if (header.size() >= 38) {
        width = littleEndian(header, 18, 4);
        height = littleEndian(header, 22, 4);
        bitsPerPixel = littleEndian(header, 28, 2);
        compression = littleEndian(header, 30, 4);
        imageSize = littleEndian(header, 34, 4);
    } else {
        return true;
    }
    // Uncompressed rows (plain or with colour masks) have a known size; compressed ones only the size
    // the header gives, when it gives one.
    const bool uncompressed = compression == 0 || compression == 3 || compression == 6;
    const std::int64_t rowBytes = (std::abs(width) * bitsPerPixel + 31) / 32 * 4;
    const std::int64_t pixelBytes =
        uncompressed ? rowBytes * std::abs(height) : std::max<std::int64_t>(imageSize, 0);
    return file.size() >= pixelsAt + pixelBytes;
}

}  // namespace

QImage toScreenImage(const QImage& image) {
    if (image.isNull()) {
        return QImage();
    }
    if (!image.hasAlphaChannel()) {
        return image.convertToFormat(QImage::Format_RGB32);
    }
    QImage screen(image.size(), QImage::Format_RGB32);
    if (screen.isNull()) {
        return QImage();
    }
    screen.fill(Qt::black);
    QPainter painter(&screen);
    painter.drawImage(0, 0, image);
    return screen;
}

bool CSkinBitmap::LoadFromFile(const QString& path) {
    if (!IsEmpty()) {
        return false;
    }
    QFile file(localThemePath(path));
    // Only regular files: a folder fails at once, and a pipe or device would block or never end.
    if (!QFileInfo(file).isFile() || !file.open(QIODevice::ReadOnly) || !bitmapFileComplete(file)) {
        return false;
    }
    QImageReader reader(&file);
    QImage decoded;
    if (!reader.read(&decoded)) {
        return false;
    }
    m_image = toScreenImage(decoded);
    return !IsEmpty();
}

bool CSkinBitmap::Attach(const QImage& image) {
    if (!IsEmpty()) {
        return false;
    }
    m_image = toScreenImage(image);
    return !IsEmpty();
}

bool LoadThemeImage(CSkinBitmap& bitmap, const QString& themePath, const QString& value) {
    bitmap.DeleteObject();
    return bitmap.LoadFromFile(ResolveThemeImage(themePath, value));
}

}  // namespace corvelle
