#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>
#include <QString>

#include "skin/SkinRect.h"

namespace corvelle::test {

// Pixels of test images drawn as text: 'K' is the key colour (magenta), '.' grey, 'R' red, 'G' green,
// 'B' blue, 'W' white.
QRgb pixelOfLetter(char letter);
QImage imageFromRows(const std::vector<std::string>& rows);
QImage solidImage(int width, int height, QRgb colour);

// Saves the image in the format of the file's suffix (BMP, PNG, GIF, JPEG, ICO), making folders first.
void saveImage(const std::filesystem::path& file, const QImage& image);
// A 24-bit BMP of the image, as bytes, for tests that break it.
std::string bmpBytes(const QImage& image);

QString qtPath(const std::filesystem::path& path);

}  // namespace corvelle::test

namespace corvelle {
void PrintTo(const SkinRect& rect, std::ostream* out);
}  // namespace corvelle
