#pragma once

#include <QImage>
#include <QString>

namespace corvelle {

// One picture of the skin, held in the "screen format" (QImage::Format_RGB32). Empty, or owning one
// image until DeleteObject or destruction.
class CSkinBitmap {
public:
    // Decodes the file (every format Qt's image reader knows; "\" counts as a folder separator) into a
    // new image. Parts the decoder leaves transparent come out black. Fails, doing nothing, when this
    // bitmap already holds an image, and when the path is not a regular file or does not decode.
    bool LoadFromFile(const QString& path);
    // Takes an image composed in memory, converted to the screen format; fails like LoadFromFile when an
    // image is held already or the image is null.
    bool Attach(const QImage& image);
    // Releases the image; harmless on an empty bitmap.
    void DeleteObject() { m_image = QImage(); }

    bool IsEmpty() const { return m_image.isNull(); }
    int Width() const { return m_image.width(); }    // 0 when empty
    int Height() const { return m_image.height(); }  // 0 when empty
    const QImage& Image() const { return m_image; }

private:
    QImage m_image;
};

// Loads an image key of a theme: discards what the bitmap holds, then loads the file that
// ResolveThemeImage makes of the theme path and the value. An empty value names the theme's folder, which
// fails.
bool LoadThemeImage(CSkinBitmap& bitmap, const QString& themePath, const QString& value);

// The image in the screen format, with any transparency laid over black. Null when the image is null or the
// conversion runs out of memory.
QImage toScreenImage(const QImage& image);

}  // namespace corvelle
