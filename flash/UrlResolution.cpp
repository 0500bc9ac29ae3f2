#include "flash/UrlResolution.h"

#include <algorithm>

namespace corvelle {
namespace {

constexpr auto NPOS = std::u16string_view::npos;
constexpr size_t PARENT_STEP_LENGTH = 3;  // "../"

std::u16string joined(std::u16string_view first, std::u16string_view second) {
    std::u16string out;
    out.reserve(first.size() + second.size());
    out.append(first).append(second);
    return out;
}

// True when text holds ".." at index k as a whole path segment: after a "/" or at the start, and before
// a "/" or at the end. Two dots inside a name ("release..final.swf", "..swf") are no step.
bool isParentSegment(std::u16string_view text, size_t k) {
    return k + 2 <= text.size() && text[k] == u'.' && text[k + 1] == u'.' &&
           (k == 0 || text[k - 1] == u'/') && (k + 2 == text.size() || text[k + 2] == u'/');
}

size_t findParentSegment(std::u16string_view text) {
    for (size_t k = text.find(u".."); k != NPOS; k = text.find(u"..", k + 1)) {
        if (isParentSegment(text, k)) {
            return k;
        }
    }
    return NPOS;
}

size_t countParentSteps(std::u16string_view remainder) {
    size_t steps = 0;
    for (size_t offset = 0; offset < PARENT_SCAN_LIMIT; offset += PARENT_STEP_LENGTH) {
        if (!isParentSegment(remainder, offset)) {
            break;
        }
        ++steps;
    }
    return steps;
}

// The length of the scheme text begins with, up to and not including its ":"; 0 when it begins with none.
// A scheme is a letter followed by letters, digits, "+", "-" and ".".
size_t schemeLength(std::u16string_view text) {
    auto isLetter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (text.empty() || !isLetter(text[0])) {
        return 0;
    }
    for (size_t i = 1; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c == u':') {
            return i;
        }
        if (!isLetter(c) && !(c >= u'0' && c <= u'9') && c != u'+' && c != u'-' && c != u'.') {
            return 0;
        }
    }
    return 0;
}

// The index of the leftmost "/" a climb may count. In "x://host/path/" that is the "/" ending the host;
// NPOS when the prefix has a host but no "/" after it; 0 when the prefix does not start with a host.
size_t lowestClimbableSlash(std::u16string_view prefix) {
    const size_t first = prefix.find(u'/');
    if (first == NPOS || first + 1 >= prefix.size() || prefix[first + 1] != u'/') {
        return 0;
    }
    return prefix.find(u'/', first + 2);
}

std::u16string_view siteRootOf(std::u16string_view address) {
    size_t i = 0;
    while (i < address.size()) {
        if (i + 1 < address.size() && address[i] == u'/' && address[i + 1] == u'/') {
            i += 2;
        } else if (address[i] == u'/') {
            break;
        } else {
            ++i;
        }
    }
    return address.substr(0, i);
}

// A page's directory is a prefix of its address, sometimes followed by a "/".
struct PageDirectoryParts {
    std::u16string_view prefix;
    std::u16string_view suffix;
};

PageDirectoryParts pageDirectoryOf(std::u16string_view address) {
    const size_t slash = address.rfind(u'/');
    if (slash == NPOS) {
        return {};
    }
    // An address whose last "/" ends "http://" (7 characters), or ends the "//" after any other scheme
    // ("https://"), has no path: it is its own directory. Cutting it there would drop the host.
    const bool endsSchemeSlashes =
        slash >= 1 && address[slash - 1] == u'/' && address.find(u'/') == slash - 1;
    if (slash + 1 == 7 || endsSchemeSlashes) {
        return {address, u"/"};
    }
    return {address.substr(0, slash + 1), {}};
}

}  // namespace

std::u16string ResolveFlashUrl(std::u16string_view pageAddress, std::u16string_view reference) {
    return NormalizeDots(CombineWithPage(pageAddress, reference));
}

std::u16string CombineWithPage(std::u16string_view pageAddress, std::u16string_view reference) {
    if (schemeLength(reference) > 0) {
        return std::u16string(reference);
    }
    const size_t pageScheme = schemeLength(pageAddress);
    if (pageScheme > 0 && reference.substr(0, 2) == u"//") {
        return joined(pageAddress.substr(0, pageScheme + 1), reference);
    }
    if (!reference.empty() && reference.front() == u'/') {
        return joined(siteRootOf(pageAddress), reference);
    }
    const PageDirectoryParts directory = pageDirectoryOf(pageAddress);
    std::u16string out;
    out.reserve(directory.prefix.size() + directory.suffix.size() + reference.size());
    out.append(directory.prefix).append(directory.suffix).append(reference);
    return out;
}

std::u16string SiteRoot(std::u16string_view address) {
    return std::u16string(siteRootOf(address));
}

std::u16string PageDirectory(std::u16string_view address) {
    const PageDirectoryParts directory = pageDirectoryOf(address);
    return joined(directory.prefix, directory.suffix);
}

std::u16string NormalizeDots(std::u16string url) {
    if (HasLoneDotSlash(url)) {
        return RemoveDotSlash(url);
    }
    if (findParentSegment(url) != NPOS) {
        return ResolveDotDot(url);
    }
    return url;
}

bool HasLoneDotSlash(std::u16string_view url) {
    for (size_t k = url.find(u"./", 1); k != NPOS; k = url.find(u"./", k + 1)) {
        if (url[k - 1] != u'.') {
            return true;
        }
    }
    return false;
}

std::u16string RemoveDotSlash(std::u16string_view url) {
    const size_t k = url.find(u"./");
    if (k == NPOS) {
        return std::u16string(url);
    }
    const std::u16string_view before = url.substr(0, k);
    const std::u16string_view after = url.substr(k + 2);
    if (findParentSegment(after) != NPOS) {
        return ClimbDirectories(before, after);
    }
    return joined(before, after);
}

std::u16string ResolveDotDot(std::u16string_view url) {
    const size_t k = findParentSegment(url);
    if (k == NPOS) {
        return std::u16string(url);
    }
    return ClimbDirectories(url.substr(0, k), url.substr(k));
}

std::u16string ClimbDirectories(std::u16string_view prefix, std::u16string_view remainder) {
    const size_t steps = countParentSteps(remainder);
    if (steps == 0) {
        return joined(prefix, remainder);
    }
    // Walk back from the second-to-last character, counting directories, but never over the site root.
    // When the steps outnumber the directories the cut stays after the leftmost "/" met.
    const size_t floor = lowestClimbableSlash(prefix);
    size_t cut = prefix.size();
    size_t met = 0;
    if (floor != NPOS && prefix.size() >= 2) {
        for (size_t j = prefix.size() - 1; j-- > floor && met < steps;) {
            if (prefix[j] == u'/') {
                ++met;
                cut = j + 1;
            }
        }
    }
    return joined(prefix.substr(0, cut),
                  remainder.substr(std::min(steps * PARENT_STEP_LENGTH, remainder.size())));
}

}  // namespace corvelle
