#include "flash/MovieTokens.h"

#include <array>
#include <cstdint>

#include "flash/MovieUrl.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

enum ByteClass : uint8_t { ORDINARY, DELIMITER, QUESTION, HASH, AMPERSAND, EQUALS, DOT };

constexpr std::array<uint8_t, 256> byteClasses(bool words) {
    std::array<uint8_t, 256> classes{};
    for (int c = 0; c < 0x20; ++c) {
        classes[static_cast<size_t>(c)] = DELIMITER;
    }
    classes[0x7F] = DELIMITER;
    for (const char c : std::string_view("\"'`<>")) {
        classes[static_cast<uint8_t>(c)] = DELIMITER;
    }
    if (words) {
        for (const char c : std::string_view(" ()[]{},;|*\\^")) {
            classes[static_cast<uint8_t>(c)] = DELIMITER;
        }
    }
    classes['?'] = QUESTION;
    classes['#'] = HASH;
    classes['&'] = AMPERSAND;
    classes['='] = EQUALS;
    classes['.'] = DOT;
    return classes;
}

constexpr std::array<uint8_t, 256> ADDRESS_CLASSES = byteClasses(false);
constexpr std::array<uint8_t, 256> WORD_CLASSES = byteClasses(true);

// ".swf" in any case at text[i]. An OR with 0x20 maps only the capital and the small letter onto the small.
bool swfAt(std::string_view text, size_t i) {
    return i + 4 <= text.size() && (text[i + 1] | 0x20) == 's' && (text[i + 2] | 0x20) == 'w' &&
           (text[i + 3] | 0x20) == 'f';
}

// Whether the byte after ".swf" ends the path there (and not, say, ".swfobject.js").
bool endsPath(const std::array<uint8_t, 256>& classes, char next) {
    const uint8_t kind = classes[static_cast<uint8_t>(next)];
    return next == ' ' || kind == DELIMITER || kind == QUESTION || kind == HASH || kind == AMPERSAND;
}

// Flash variable names hold no "/" or ":"; a "=" after such text lies in an address's path.
bool couldBeVariableName(std::string_view name) {
    return name.find_first_of("/:") == NPOS;
}

}  // namespace

void findMovieTokens(std::string_view text, TextKind kind, std::vector<MovieToken>& found) {
    const bool words = kind != TextKind::Address;
    const std::array<uint8_t, 256>& classes = words ? WORD_CLASSES : ADDRESS_CLASSES;
    size_t start = 0;      // where the current reference would begin
    size_t segment = 0;    // the current name=value pair (or the whole reference)
    size_t equals = NPOS;  // the pair's "="
    size_t question = NPOS;
    size_t containerStart = 0;
    size_t hash = NPOS;
    bool pairs = kind == TextKind::Variables;  // "&" separates pairs outside a query
    bool pathOnly = false;                     // a "=" was found to lie in a path: no pairs before "?"
    bool unknownStart = false;                 // the reference would start right after an unknown part
    const size_t size = text.size();
    for (size_t i = 0; i < size; ++i) {
        switch (classes[static_cast<uint8_t>(text[i])]) {
            case ORDINARY:
                break;
            case DELIMITER:
                start = segment = i + 1;
                equals = question = hash = NPOS;
                pairs = kind == TextKind::Variables;
                pathOnly = false;
                unknownStart = text[i] == UNKNOWN_PART || text[i] == '>';
                break;
            case QUESTION:
                if (question == NPOS && hash == NPOS) {
                    question = i;
                    containerStart = equals != NPOS ? equals + 1 : start;
                    segment = i + 1;
                    equals = NPOS;
                }
                break;
            case HASH:
                if (hash == NPOS) {
                    hash = i;
                }
                break;
            case AMPERSAND:
                if (question != NPOS || pairs) {
                    segment = i + 1;
                    equals = NPOS;
                }
                break;
            case EQUALS:
                if (equals != NPOS || hash != NPOS) {
                    break;
                }
                if (question != NPOS) {
                    equals = i;
                } else if (words && !pathOnly) {
                    if (couldBeVariableName(text.substr(segment, i - segment))) {
                        equals = i;
                        pairs = true;
                    } else {
                        pathOnly = true;
                    }
                }
                break;
            case DOT: {
                if (!swfAt(text, i)) {
                    break;
                }
                const size_t end = i + 4;
                i += 3;
                if ((end < size && !endsPath(classes, text[end])) || hash != NPOS) {
                    break;
                }
                MovieToken token;
                if (equals != NPOS) {
                    token.reference = text.substr(equals + 1, end - equals - 1);
                    token.parameter = text.substr(segment, equals - segment);
                    if (question != NPOS) {
                        token.container = text.substr(containerStart, question - containerStart);
                    }
                } else if (question == NPOS) {
                    token.reference = text.substr(segment, end - segment);
                    if (unknownStart && segment == start && !isAbsoluteReference(token.reference)) {
                        break;
                    }
                } else {
                    break;  // in a query, but not a parameter's value
                }
                if (endsWithSwf(token.reference)) {
                    found.push_back(token);
                }
                break;
            }
        }
    }
}

}  // namespace corvelle
