/*
 * Makes the small pictures that skin tests load, from rows of letters or from one colour, and
 * turns them into files or BMP bytes. Drawing with letters keeps the expected pixels readable in
 * the test itself. It also tells GoogleTest how to print a rectangle when a comparison fails.
 */
#include "tests/skin/SkinFiles.h"

#include <stdexcept>

#include <QBuffer>

namespace corvelle::test {

QRgb pixelOfLetter(char letter) {
    switch (letter) {
        case 'K':
            return qRgb(255, 0, 255);
        case 'R':
            return qRgb(255, 0, 0);
        case 'G':
            return qRgb(0, 255, 0);
        case 'B':
            return qRgb(0, 0, 255);
        case 'W':
            return qRgb(255, 255, 255);
        // Any letter without a case of its own is grey, not only the dot.
        default:
            return qRgb(128, 128, 128);
    }
}

// The first row sets the width: a shorter row after it makes at() throw, a longer one is cut off.
// No rows give an empty image.
QImage imageFromRows(const std::vector<std::string>& rows) {
    const int height = static_cast<int>(rows.size());
    const int width = height == 0 ? 0 : static_cast<int>(rows.begin()->size());
    QImage image(width, height, QImage::Format_RGB32);
    int y = 0;
    for (const std::string& row : rows) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, pixelOfLetter(row.at(static_cast<size_t>(x))));
        }
        ++y;
    }
    return image;
}

QImage solidImage(int width, int height, QRgb colour) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

QString qtPath(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

void saveImage(const std::filesystem::path& file, const QImage& image) {
    std::filesystem::create_directories(file.parent_path());
    // QImage::save reports failure only by its result; throwing stops the test before it runs
    // without its picture.
    if (!image.save(qtPath(file))) {
        throw std::runtime_error("cannot save " + file.string());
    }
}

std::string bmpBytes(const QImage& image) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    image.convertToFormat(QImage::Format_RGB888).save(&buffer, "BMP");
    return buffer.data().toStdString();
}

}  // namespace corvelle::test

namespace corvelle {

// GoogleTest finds PrintTo through the namespace of the argument's type, so this stands beside
// SkinRect and not in test.
void PrintTo(const SkinRect& rect, std::ostream* out) {
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.right << ", " << rect.bottom << "}";
}

}  // namespace corvelle
