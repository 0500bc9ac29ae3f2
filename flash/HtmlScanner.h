#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "flash/FoundFlashSet.h"

namespace corvelle {

// The least number of bytes a tag text needs to be looked at for a movie.
inline constexpr size_t MIN_CANDIDATE_LENGTH = 12;

// Finds every movie reference in a page and makes FoundFlashSet exactly the set of their absolute URLs.
//
// The page is not parsed as HTML: every text between a "<" and the next ">" that is long enough and holds
// ".swf" gives one reference, resolved against pageAddress. The page's bytes are not decoded; only each
// such candidate is widened, as narrow text from outside always is (ansiToWide: UTF-8, else
// Windows-1252).
//
// pageText ends at its first zero byte, or at the end of the view if it holds none; nothing beyond is
// read. For a job's buffer pass CFindFlash::pageText(). The result is collected apart and published in one
// step, so readers of the set see the previous result until the new one is complete.
void ScanPage(std::u16string_view pageAddress, std::string_view pageText);
// The same, into a set of the caller's.
void ScanPage(std::u16string_view pageAddress, std::string_view pageText, FlashUrlSet& into);

// The same for a page in a known character set (pageCharset() picks it): each candidate is decoded with
// charset, and widened as above when it is not valid in that set or the set is unknown or empty.
void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset);
void ScanPage(std::u16string_view pageAddress, std::string_view pageText, std::string_view charset,
              FlashUrlSet& into);

// Cuts the next tag text out of pageText (the page without its terminator), starting the search at
// position, and moves position on; at the end position becomes npos and the text is empty. The text is
// a view into pageText, with one quirk: when one of its last two bytes is a double quote, its first and
// last bytes are cut off, so <embed src="a.swf"> gives: mbed src="a.swf
std::string_view NextTagText(std::string_view pageText, size_t& position);

// Takes the movie value out of a widened candidate: every stretch that runs from a "=", double quote or
// single quote up to and including a following ".swf", joined left to right. A ".swf" with none of those
// delimiters anywhere before it (a movie named in a comment, say) gives no stretch, so a candidate may
// give an empty value.
std::u16string ExtractSwfValue(std::u16string_view wideCandidate);

}  // namespace corvelle
