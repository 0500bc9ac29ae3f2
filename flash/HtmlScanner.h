#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "flash/FoundFlashSet.h"
#include "platform/Charset.h"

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

// The scan of a page that arrives piece by piece, with the same rules and finds as ScanPage of the whole
// page: a tag split between two pieces is found like any other. What it holds while it reads grows with the
// longest tag and with the movies found, never with the page.
class PageScan {
public:
    // The page's address (which must outlive the scan) and character set, as ScanPage takes them.
    PageScan(std::u16string_view pageAddress, std::string_view charset);
    PageScan(const PageScan&) = delete;
    PageScan& operator=(const PageScan&) = delete;

    // The next bytes of the page. False once the page's first zero byte has come: the page ends there, and
    // nothing after it is read. With last set no more bytes follow, so nothing needs to outlive these.
    bool add(std::string_view bytes, bool last = false);
    // Makes into exactly the set of the movies found, in one step.
    void publish(FlashUrlSet& into);

private:
    struct TextHash {
        using is_transparent = void;
        size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    void scanPiece(std::string_view piece, size_t position);
    void examine(std::string_view tagText, bool holdsSwf);
    bool seenBefore(std::string_view tagText);
    void endPiece();

    std::u16string_view m_pageAddress;
    TextDecoder m_decoder;
    // Pages repeat their movies; duplicates are dropped as they come, so that only distinct URLs are sorted.
    std::unordered_set<std::u16string> m_found;
    // The candidates met, to resolve each once: those of the piece being read as views into it, those of
    // earlier pieces as copies.
    std::unordered_set<std::string_view> m_seenInPiece;
    std::unordered_set<std::string, TextHash, std::equal_to<>> m_seenEarlier;
    std::string m_openTag;  // the bytes after a "<" whose ">" has not come yet
    bool m_inTag = false;
    bool m_ended = false;
};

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
