#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace corvelle::test {

// Writes small movies from the format's own pieces, for the cases no real movie shows.

// One tag: its code and body, in the short or long form as the length needs (or long when asked).
std::string swfTag(uint16_t code, std::string_view body, bool longForm = false);

// Action records.
std::string actionRecord(uint8_t code, std::string_view body = {});
std::string constantPool(std::initializer_list<std::string_view> strings);
std::string pushStrings(std::initializer_list<std::string_view> strings);
std::string pushConstant(uint8_t index);
std::string getUrl(std::string_view url, std::string_view target);
std::string getUrl2(uint8_t flags);
std::string doAction(std::string_view actions);  // the DoAction tag, the actions ended by ActionEnd

// An ABC block with the given strings in its constant pool; the strings named in namespaces are also
// used as the names of package namespaces.
std::string abcBlock(const std::vector<std::string>& strings,
                     const std::vector<uint32_t>& namespaceStrings = {});
std::string doAbc2(std::string_view abc);

std::string importAssets(std::string_view url, bool version2);
std::string defineSprite(uint16_t id, std::string_view tags);  // tags ended by End inside
std::string endTag();

enum class MovieKind { Stored, Zlib, Lzma };

// A whole movie: header, frame rectangle, rate and count, the tags and an End tag. declaredLength, when
// not 0, replaces the true length in the header.
std::string swfMovie(std::string_view tags, MovieKind kind = MovieKind::Stored, uint8_t version = 10,
                     uint32_t declaredLength = 0, int level = 6);

// A stored movie with a stage of width x height pixels, the given background colour (0xRRGGBB), 24 frames a
// second and one frame: its tags, then ShowFrame and End.
std::string stageMovie(uint16_t width, uint16_t height, uint32_t background, std::string_view tags);
// DefineShape of a rectangle of width x height pixels from the origin, filled with one colour (0xRRGGBB),
// and the PlaceObject2 that puts it on the stage at depth 1.
std::string filledRectangle(uint16_t id, uint16_t width, uint16_t height, uint32_t colour);

// The uncompressed body of a movie (after the eight-byte header) compressed as kind would hold it: a zlib
// stream, or for LZMA the four-byte length, the five properties and the data.
// level: zlib's level (0 to 9) or LZMA's preset (0 to 9).
std::string compressedBody(std::string_view body, MovieKind kind, int level = 6);

}  // namespace corvelle::test
