#include "flash/ScriptReader.h"

#include <cstring>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "flash/ByteSearch.h"
#include "flash/MovieTokens.h"
#include "flash/PageTextDecoding.h"
#include "flash/ScriptCalls.h"
#include "flash/ScriptLexer.h"
#include "platform/AsciiText.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

// Brackets open at once beyond this are counted but not followed.
constexpr size_t MAX_FRAMES = 64;

// A "<" or a ".swf" (in any case) in literal: one search for both bytes, sixteen at a time where the
// processor can.
bool holdsSwfOrMarkup(std::string_view literal) {
    for (size_t at = findAnyOf<'<', '.'>(literal, 0); at < literal.size();
         at = findAnyOf<'<', '.'>(literal, at + 1)) {
        if (literal[at] == '<' || startsWithIgnoringCase(literal.substr(at), ".swf")) {
            return true;
        }
    }
    return false;
}

}  // namespace

bool movieWordAt(std::string_view s, size_t k) {
    if (s[k] == '_') {
        return k >= 2 && startsWithIgnoringCase(s.substr(k - 2), "ac_fl");
    }
    // The bytes beside the "w" first: most of a script's "w"s belong to neither word.
    return (k >= 1 && k + 1 < s.size() && (s[k - 1] | 0x20) == 's' && (s[k + 1] | 0x20) == 'f') ||
           (k >= 5 && (s[k - 1] | 0x20) == 'k' && startsWithIgnoringCase(s.substr(k - 5), "shockwave"));
}

namespace {

// One part of a chain: a literal's content, a variable's name, or a part the page does not give.
struct ChainPart {
    enum Kind { Literal, Name, Unknown } kind;
    std::string_view text;
    char quote = '"';
};

// What a reader fills while it reads, kept from one script to the next: a page has many scripts, and what
// they write may hold more that is read while the script that writes it still is, so each reader running at
// once on a thread has buffers of its own.
struct ReaderBuffers {
    std::vector<ScriptFrame> frames;
    std::vector<ChainPart> parts;
    std::string text;
    std::string where;
};

class BorrowedBuffers {
public:
    BorrowedBuffers() : m_buffers(take()) {}
    ~BorrowedBuffers() { --running(); }
    BorrowedBuffers(const BorrowedBuffers&) = delete;
    BorrowedBuffers& operator=(const BorrowedBuffers&) = delete;

    ReaderBuffers& get() { return m_buffers; }

private:
    static size_t& running() {
        thread_local size_t count = 0;
        return count;
    }
    static ReaderBuffers& take() {
        thread_local std::deque<ReaderBuffers> pool;
        const size_t depth = running()++;
        if (pool.size() <= depth) {
            pool.resize(depth + 1);
        }
        ReaderBuffers& buffers = pool[depth];
        buffers.frames.clear();
        buffers.parts.clear();
        return buffers;
    }

    ReaderBuffers& m_buffers;
};

// Builds the chains of strings a script joins with "+" from its tokens, follows the brackets they stand in
// and the variables they are given to, and hands each chain that may name a movie to the sink.
class Reader {
public:
    Reader(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
           bool pageText)
        : m_script(script),
          m_variables(variables),
          m_sink(sink),
          m_position(position),
          m_pageText(pageText),
          m_frames(m_buffers.get().frames),
          m_parts(m_buffers.get().parts),
          m_text(m_buffers.get().text),
          m_where(m_buffers.get().where) {}

    void read();

    // The lexer's calls, at the offset of each token.
    void onStretch(size_t at, std::string_view stretch, char stop);
    void onLiteral(size_t at, std::string_view literal, char quote);
    void onPlus(size_t at);
    void onAssign(size_t at, bool adding);
    void onOpen(size_t at, char bracket);
    void onClose(size_t at, char bracket);
    void onComma(size_t at);
    void onColon(size_t at);
    void onRegex(size_t at) {
        onOther(at);
        m_previous = Token::Close;  // a value, as after ")"
    }
    void onOther(size_t at);
    void onEnd(size_t at) {
        m_at = at;
        endChain();
    }

private:
    enum class Token { None, Operand, Literal, Open, Close, Comma, Colon, Assign, AddAssign, Plus, Other };
    using Place = ChainPlace::Kind;

    using Part = ChainPart;

    size_t positionOf(size_t offset) const { return m_pageText ? m_position + offset : m_position; }
    const Stretch& lastStretch();

    // After "x =", anything but a string literal leaves x holding no string the page gives.
    void leaveAssignment() {
        if (m_previous == Token::Assign && !m_target.empty()) {
            m_variables.forget(m_target, positionOf(m_at));
        }
    }
    void startChain(Token before);
    void endChain();
    void emit();
    void appendDecoded(const Part& part);
    ScriptFrame* top() { return m_frames.empty() ? nullptr : &m_frames.back(); }
    // Fills the part where it stays: one built beside and copied in made the processor wait, its quote
    // stored as one byte and read back as part of sixteen.
    void addPart(Part::Kind kind, std::string_view text = {}, char quote = '"') {
        Part& part = m_parts.emplace_back();
        part.kind = kind;
        part.text = text;
        part.quote = quote;
    }

    std::string_view m_script;
    ScriptVariables& m_variables;
    ScriptTextSink* m_sink;
    size_t m_position;
    bool m_pageText;

    size_t m_at = 0;  // the offset of the token being read
    Token m_previous = Token::None;
    Token m_beforeStretch = Token::None;  // the token before the last stretch
    std::string_view m_stretch;           // the stretch that was the last token, without trailing blanks
    Stretch m_stretchRead;
    bool m_stretchKnown = false;     // m_stretchRead is of m_stretch
    std::string_view m_lastLiteral;  // the literal that was the previous token
    std::string_view m_key;          // the key before the last ":"
    std::string_view m_target;       // the variable before the last "=" or "+="
    BorrowedBuffers m_buffers;
    std::vector<ScriptFrame>& m_frames;
    size_t m_lostFrames = 0;  // brackets opened beyond MAX_FRAMES and not closed yet

    bool m_chain = false;
    bool m_expectOperand = false;
    ChainPlace m_place;
    size_t m_chainAt = 0;
    std::vector<Part>& m_parts;
    std::string& m_text;
    std::string& m_where;
};

void Reader::read() {
    ScriptLexer(m_script).read(*this);
}

const Stretch& Reader::lastStretch() {
    if (!m_stretchKnown) {
        readStretch(m_stretch, static_cast<size_t>(m_stretch.data() - m_script.data()), m_stretchRead);
        m_stretchKnown = true;
    }
    return m_stretchRead;
}

// stop tells what comes after the stretch: an identifier before "(" or "[" is called or indexed, not a value.
void Reader::onStretch(size_t at, std::string_view stretch, char stop) {
    m_at = at;
    m_stretch = stretch;
    m_stretchKnown = false;
    leaveAssignment();
    if (m_chain) {
        if (m_expectOperand) {
            const Stretch& read = lastStretch();
            const bool variable = read.single && read.operand && stop != '(' && stop != '[';
            addPart(variable ? Part::Name : Part::Unknown, read.name);
            m_expectOperand = false;
        } else {
            endChain();
        }
    }
    m_beforeStretch = m_previous;
    m_previous = isIdentifierByte(stretch.back()) ? Token::Operand : Token::Other;
}

void Reader::onLiteral(size_t at, std::string_view literal, char quote) {
    m_at = at;
    if (m_chain && !m_expectOperand) {
        endChain();
    }
    if (!m_chain) {
        startChain(m_previous);
    }
    addPart(Part::Literal, literal, quote);
    m_expectOperand = false;
    m_previous = Token::Literal;
    m_lastLiteral = literal;
}

void Reader::onPlus(size_t at) {
    m_at = at;
    leaveAssignment();
    if (m_chain) {
        if (m_expectOperand) {
            addPart(Part::Unknown);
        }
        m_expectOperand = true;
    } else if (m_previous == Token::Operand && lastStretch().single && lastStretch().operand) {
        startChain(m_beforeStretch);  // a variable that the chain begins with
        addPart(Part::Name, lastStretch().name);
        m_expectOperand = true;
    } else if (m_previous == Token::Operand || m_previous == Token::Close) {
        startChain(Token::Other);  // what stands before the "+" is no string the page gives
        addPart(Part::Unknown);
        m_expectOperand = true;
    }
    m_previous = Token::Plus;
}

void Reader::onAssign(size_t at, bool adding) {
    m_at = at;
    leaveAssignment();
    endChain();
    m_target = m_previous == Token::Operand ? lastStretch().name : std::string_view{};
    m_previous = adding ? Token::AddAssign : Token::Assign;
}

void Reader::onOpen(size_t at, char bracket) {
    m_at = at;
    leaveAssignment();
    endChain();
    const Token previous = m_previous;
    m_previous = Token::Open;
    if (m_frames.size() >= MAX_FRAMES) {
        ++m_lostFrames;
        return;
    }
    // Filled where it stays, as the parts below are.
    ScriptFrame& frame = m_frames.emplace_back();
    frame.bracket = bracket;
    if (bracket == '(') {
        if (previous == Token::Operand && lastStretch().operand && lastStretch().before != "function") {
            frame.calleeName = lastStretch().name;
            frame.isNew = lastStretch().before == "new";
            frame.callee = calleeOf(frame.calleeName, frame.isNew);
        }
    } else if (previous == Token::Colon) {
        frame.owner = m_key;
    } else if (previous == Token::Assign) {
        frame.owner = m_target;
    }
}

void Reader::onClose(size_t at, char bracket) {
    m_at = at;
    leaveAssignment();
    endChain();
    if (m_lostFrames > 0) {
        --m_lostFrames;
    } else {
        const char open = bracket == ')' ? '(' : bracket == ']' ? '[' : '{';
        for (size_t k = m_frames.size(); k > 0; --k) {
            if (m_frames[k - 1].bracket == open) {
                m_frames.resize(k - 1);
                break;
            }
        }
    }
    m_previous = Token::Close;
}

void Reader::onComma(size_t at) {
    m_at = at;
    leaveAssignment();
    endChain();
    if (ScriptFrame* frame = top()) {
        ++frame->argument;
    }
    m_previous = Token::Comma;
}

void Reader::onColon(size_t at) {
    m_at = at;
    leaveAssignment();
    endChain();
    m_key = m_previous == Token::Literal                           ? m_lastLiteral
            : m_previous == Token::Operand && lastStretch().single ? lastStretch().name
                                                                   : std::string_view{};
    m_previous = Token::Colon;
}

void Reader::onOther(size_t at) {
    m_at = at;
    leaveAssignment();
    endChain();
    m_previous = Token::Other;
}

void Reader::startChain(Token before) {
    m_chain = true;
    m_expectOperand = false;
    m_parts.clear();
    m_chainAt = m_at;
    m_place = {.frame = m_frames.empty() ? NPOS : m_frames.size() - 1,
               .argument = m_frames.empty() ? 0 : m_frames.back().argument};
    switch (before) {
        case Token::Open:
        case Token::Comma:
            m_place.kind = Place::Argument;
            break;
        case Token::Colon:
            m_place.kind = Place::Key;
            m_place.name = m_key;
            break;
        case Token::Assign:
            m_place.kind = Place::Variable;
            m_place.name = m_target;
            break;
        case Token::AddAssign:
            m_place.kind = Place::Variable;
            m_place.name = m_target;
            addPart(Part::Unknown);  // what the variable held before
            break;
        case Token::Plus:
            addPart(Part::Unknown);
            break;
        default:
            break;
    }
}

void Reader::endChain() {
    if (!m_chain) {
        return;
    }
    m_chain = false;
    if (m_expectOperand) {
        addPart(Part::Unknown);
    }
    emit();
    // Only after the chain is read: it may use what the variable held before.
    const bool oneLiteral = m_parts.size() == 1 && m_parts[0].kind == Part::Literal;
    if (m_place.kind == Place::Variable && !m_place.name.empty()) {
        // A template's value may hang on its expressions, which are not run.
        if (oneLiteral && m_parts[0].quote != '`') {
            m_variables.set(m_place.name, m_parts[0].text, !m_pageText, positionOf(m_chainAt));
        } else {
            m_variables.forget(m_place.name, positionOf(m_chainAt));
        }
    }
    ScriptFrame* frame = m_place.frame < m_frames.size() ? &m_frames[m_place.frame] : nullptr;
    if (oneLiteral && frame != nullptr && m_place.kind == Place::Argument && frame->bracket == '(') {
        frame->lastLiteral = m_parts[0].text;
        frame->lastLiteralArgument = m_place.argument;
    }
}

void Reader::emit() {
    if (m_sink == nullptr) {
        return;
    }
    bool relevant = false;
    for (const Part& part : m_parts) {
        relevant = relevant || (part.kind == Part::Literal && holdsSwfOrMarkup(part.text));
    }
    if (!relevant && !mayNameMovieAt(m_frames, m_place)) {
        return;
    }
    const CallForm form = formAt(m_frames, m_place);
    if (!relevant && !form.namesMovie) {
        return;
    }
    m_text.clear();
    for (const Part& part : m_parts) {
        appendDecoded(part);
    }
    describeForm(form, m_where);
    m_sink->onScriptText({m_text, m_where, form.namesMovie, form.addsSwf});
}

void Reader::appendDecoded(const Part& part) {
    if (part.kind == Part::Unknown) {
        m_text += UNKNOWN_PART;
        return;
    }
    std::string_view literal = part.text;
    if (part.kind == Part::Name) {
        const std::optional<std::string_view> value = m_variables.use(part.text);
        if (!value) {
            m_text += UNKNOWN_PART;
            return;
        }
        literal = *value;
    } else if (part.quote == '`') {
        // A template's ${...} holds an expression, which is not run.
        for (size_t open = literal.find("${"); open != NPOS; open = literal.find("${")) {
            appendScriptEscapesDecoded(literal.substr(0, open), m_text);
            m_text += UNKNOWN_PART;
            const size_t close = literal.find('}', open);
            literal = close == NPOS ? std::string_view{} : literal.substr(close + 1);
        }
    }
    appendScriptEscapesDecoded(literal, m_text);
}

}  // namespace

bool mayNameMovies(std::string_view script) {
    // Every word sought holds a "w" after an "s" or a "k" (swf, shockwave) or a "_" before an "f" (AC_FL), in
    // any case (an OR with 0x20 maps only the capital and the small letter onto the small one). Every script
    // of a page is asked, so the search looks at 32 bytes at a time where the processor can: first for any
    // "w" or "_", and only where there is one for those pairs, which alone are looked at more closely.
    const size_t size = script.size();
    size_t i = 1;  // no word sought starts with its "w" or its "_"
#if defined(__SSE2__)
    const auto load = [&](size_t at) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(script.data() + at));
    };
    const auto small = [](__m128i bytes) { return _mm_or_si128(bytes, _mm_set1_epi8(0x20)); };
    const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
    const auto anyAt = [&](size_t at) {
        const __m128i bytes = load(at);
        return _mm_or_si128(equal(small(bytes), 'w'), equal(bytes, '_'));
    };
    const auto pairsAt = [&](size_t at) {
        const __m128i bytes = load(at);
        const __m128i before = small(load(at - 1));
        const __m128i hits = _mm_or_si128(
            _mm_and_si128(equal(small(bytes), 'w'), _mm_or_si128(equal(before, 's'), equal(before, 'k'))),
            _mm_and_si128(equal(bytes, '_'), equal(small(load(at + 1)), 'f')));
        return static_cast<unsigned>(_mm_movemask_epi8(hits));
    };
    for (; i + 33 <= size; i += 32) {
        if (_mm_movemask_epi8(_mm_or_si128(anyAt(i), anyAt(i + 16))) == 0) {
            continue;
        }
        for (unsigned mask = pairsAt(i) | (pairsAt(i + 16) << 16); mask != 0; mask &= mask - 1) {
            if (movieWordAt(script, i + static_cast<size_t>(__builtin_ctz(mask)))) {
                return true;
            }
        }
    }
#endif
    for (; i < size; ++i) {
        if (((script[i] | 0x20) == 'w' || script[i] == '_') && movieWordAt(script, i)) {
            return true;
        }
    }
    return false;
}

void readScript(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
                bool pageText) {
    Reader(script, variables, sink, position, pageText).read();
}

}  // namespace corvelle
