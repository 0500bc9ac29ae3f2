#include "flash/ScriptReader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "flash/MovieTokens.h"
#include "flash/PageTextDecoding.h"

namespace corvelle {
namespace {

constexpr auto NPOS = std::string_view::npos;

// Brackets open at once beyond this are counted but not followed.
constexpr size_t MAX_FRAMES = 64;

constexpr std::array<bool, 256> identBytes() {
    std::array<bool, 256> ident{};
    for (int c = 0; c < 256; ++c) {
        ident[static_cast<size_t>(c)] = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                                        (c >= '0' && c <= '9') || c == '_' || c == '$' || c >= 0x80;
    }
    return ident;
}
constexpr std::array<bool, 256> IDENT = identBytes();

// The bytes that end a stretch of identifiers, numbers, blanks and other operators.
constexpr std::array<bool, 256> stopBytes() {
    std::array<bool, 256> stops{};
    for (const char c : std::string_view("\"'`/<-+=()[]{},:;")) {
        stops[static_cast<uint8_t>(c)] = true;
    }
    return stops;
}
constexpr std::array<bool, 256> STOP = stopBytes();

bool isIdent(char c) {
    return IDENT[static_cast<uint8_t>(c)];
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isOneOf(std::string_view word, std::initializer_list<std::string_view> words) {
    return std::find(words.begin(), words.end(), word) != words.end();
}

// The last component of a dotted name: swfobject.embedSWF gives embedSWF.
std::string_view lastComponent(std::string_view name) {
    const size_t dot = name.rfind('.');
    return dot == NPOS ? name : name.substr(dot + 1);
}

bool holdsSwfOrMarkup(std::string_view literal) {
    if (std::memchr(literal.data(), '<', literal.size()) != nullptr) {
        return true;
    }
    for (size_t dot = literal.find('.'); dot != NPOS; dot = literal.find('.', dot + 1)) {
        if (startsWithIgnoringCase(literal.substr(dot), ".swf")) {
            return true;
        }
    }
    return false;
}

// The calls whose arguments the reader looks at more closely.
enum class Callee : uint8_t { Other, EmbedSwf, NewSwfObject, AcFlRunContent, AddVariable, CreateSwf };

Callee calleeOf(std::string_view name, bool isNew) {
    const std::string_view last = lastComponent(name);
    if (last == "embedSWF") {
        return Callee::EmbedSwf;
    }
    if (isNew && (last == "SWFObject" || last == "FlashObject")) {
        return Callee::NewSwfObject;
    }
    if (name.ends_with("AC_FL_RunContent")) {
        return Callee::AcFlRunContent;
    }
    if (last == "addVariable") {
        return Callee::AddVariable;
    }
    return last == "createSWF" ? Callee::CreateSwf : Callee::Other;
}

// What a stretch between two stops holds: words whose last is an identifier (a callee, an assignment's
// target), or something else.
struct Stretch {
    bool operand = false;     // ends with an identifier or a number that is no keyword
    bool single = false;      // one identifier and nothing else
    std::string_view name;    // the trailing (dotted) identifier
    std::string_view before;  // the word before it
};

// text holds something besides blanks and ends with its last non-blank byte.
Stretch readStretch(std::string_view text) {
    Stretch s;
    size_t begin = 0;
    while (isBlank(text[begin])) {
        ++begin;
    }
    const size_t end = text.size();
    size_t start = end;
    while (start > begin && (isIdent(text[start - 1]) || text[start - 1] == '.')) {
        --start;
    }
    while (start < end && text[start] == '.') {
        ++start;
    }
    if (start == end) {
        return s;  // ends with an operator
    }
    s.name = text.substr(start, end - start);
    s.operand = !isOneOf(s.name, {"return", "typeof", "case", "in", "of", "new", "delete", "void", "throw",
                                  "else", "do", "instanceof", "yield", "await"});
    s.single = start == begin;
    size_t wordEnd = start;
    while (wordEnd > begin && isBlank(text[wordEnd - 1])) {
        --wordEnd;
    }
    size_t wordStart = wordEnd;
    while (wordStart > begin && isIdent(text[wordStart - 1])) {
        --wordStart;
    }
    s.before = text.substr(wordStart, wordEnd - wordStart);
    return s;
}

// A word that may name a movie around s[k], which is a "w" (swf, shockwave) or a "_" (AC_FL), in any case.
bool triggerAt(std::string_view s, size_t k) {
    if (s[k] == '_') {
        return k >= 2 && startsWithIgnoringCase(s.substr(k - 2), "ac_fl");
    }
    return (k >= 1 && k + 1 < s.size() && (s[k - 1] | 0x20) == 's' && (s[k + 1] | 0x20) == 'f') ||
           (k >= 5 && startsWithIgnoringCase(s.substr(k - 5), "shockwave"));
}

class Reader {
public:
    Reader(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
           bool pageText)
        : m_script(script), m_variables(variables), m_sink(sink), m_position(position), m_pageText(pageText) {
        m_frames.reserve(16);
    }

    void read();

private:
    enum class Token { None, Operand, Literal, Open, Close, Comma, Colon, Assign, AddAssign, Plus, Other };
    enum class Context { Plain, Argument, Key, Variable };

    struct Frame {
        char bracket;
        Callee callee = Callee::Other;
        bool isNew = false;
        std::string_view calleeName{};  // for "(": the function called; empty when none or a definition
        std::string_view owner{};       // for "{" and "[": the key or variable they are given to
        size_t argument = 0;
        std::string_view lastLiteral{};     // the last argument that was one string literal...
        size_t lastLiteralArgument = NPOS;  // ...and its position
    };

    struct Part {
        enum Kind { Literal, Name, Unknown } kind;
        std::string_view text;
        char quote = '"';
    };

    struct Form {
        enum Kind { Plain, Call, NewCall, Keyed } kind = Plain;
        std::string_view name{};  // the callee, or what the key belongs to
        std::string_view key{};
        bool namesMovie = false;
        bool addsSwf = false;
    };

    size_t skipString(size_t open, size_t& contentEnd) const;
    size_t skipRegex(size_t open);
    size_t endOfLine(size_t from) const;
    bool atLineStart(size_t at) const;
    bool regexMayStart();
    size_t positionOf(size_t offset) const { return m_pageText ? m_position + offset : m_position; }
    const Stretch& lastStretch();

    void takeStretch(size_t end, char stop);
    void onLiteral(std::string_view literal, char quote);
    void onPlus();
    void onAssign(bool adding);
    void onOpen(char bracket);
    void onClose(char bracket);
    void onComma();
    void onColon();
    void onOther();
    // After "x =", anything but a string literal leaves x holding no string the page gives.
    void leaveAssignment() {
        if (m_previous == Token::Assign && !m_target.empty()) {
            m_variables.forget(m_target, positionOf(m_at));
        }
    }
    void startChain(Token before);
    void endChain();
    void emit();
    bool mayNameMovie(const Frame* frame) const;
    Form formOf(const Frame* frame) const;
    void writeWhere(const Form& form);
    void appendDecoded(const Part& part);
    Frame* top() { return m_frames.empty() ? nullptr : &m_frames.back(); }

    std::string_view m_script;
    ScriptVariables& m_variables;
    ScriptTextSink* m_sink;
    size_t m_position;
    bool m_pageText;

    size_t m_at = 0;            // the stop being read
    size_t m_stretchStart = 0;  // where the bytes after the last stop begin
    Token m_previous = Token::None;
    Token m_beforeStretch = Token::None;  // the token before the last stretch
    std::string_view m_stretch;           // the stretch that was the last token, without trailing blanks
    Stretch m_stretchRead;
    bool m_stretchKnown = false;     // m_stretchRead is of m_stretch
    std::string_view m_lastLiteral;  // the literal that was the previous token
    std::string_view m_key;          // the key before the last ":"
    std::string_view m_target;       // the variable before the last "=" or "+="
    std::vector<Frame> m_frames;
    size_t m_lostFrames = 0;     // brackets opened beyond MAX_FRAMES and not closed yet
    size_t m_noRegexBefore = 0;  // a regular expression found no end before here

    bool m_chain = false;
    bool m_expectOperand = false;
    Context m_context = Context::Plain;
    std::string_view m_contextName;  // the key or variable of the context
    size_t m_contextFrame = NPOS;    // index of the frame the chain stands in
    size_t m_contextArgument = 0;
    size_t m_chainAt = 0;
    std::vector<Part> m_parts;
    std::string m_text;
    std::string m_where;
};

void Reader::read() {
    const size_t size = m_script.size();
    size_t i = 0;
    while (i < size) {
        while (i < size && !STOP[static_cast<uint8_t>(m_script[i])]) {
            ++i;
        }
        if (i >= size) {
            break;
        }
        m_at = i;
        const char c = m_script[i];
        const char next = i + 1 < size ? m_script[i + 1] : '\0';
        // Comments act as blanks between tokens: what stands before them is taken first.
        if ((c == '/' && (next == '/' || next == '*')) || (c == '<' && m_script.substr(i, 4) == "<!--") ||
            (c == '-' && m_script.substr(i, 3) == "-->" && atLineStart(i))) {
            takeStretch(i, ' ');
            if (c == '/' && next == '*') {
                const size_t close = m_script.find("*/", i + 2);
                i = close == NPOS ? size : close + 2;
            } else {
                i = endOfLine(i);
            }
            m_stretchStart = i;
            continue;
        }
        takeStretch(i, c);
        size_t after = i + 1;
        switch (c) {
            case '"':
            case '\'':
            case '`': {
                size_t contentEnd = 0;
                after = skipString(i, contentEnd);
                onLiteral(m_script.substr(i + 1, contentEnd - i - 1), c);
                break;
            }
            case '/':
                if (regexMayStart()) {
                    after = skipRegex(i);
                    onOther();
                    m_previous = Token::Close;  // a value, as after ")"
                } else {
                    onOther();
                }
                break;
            case '+':
                if (next == '+') {
                    after = i + 2;
                    onOther();
                } else if (next == '=') {
                    after = i + 2;
                    onAssign(true);
                } else {
                    onPlus();
                }
                break;
            case '=': {
                const char before = i > 0 ? m_script[i - 1] : ' ';
                if (next == '=' || next == '>' ||
                    (before != '\0' && std::strchr("<>!*/%&|^-", before) != nullptr)) {
                    while (after < size && (m_script[after] == '=' || m_script[after] == '>')) {
                        ++after;
                    }
                    onOther();
                } else {
                    onAssign(false);
                }
                break;
            }
            case '(':
            case '[':
            case '{':
                onOpen(c);
                break;
            case ')':
            case ']':
            case '}':
                onClose(c);
                break;
            case ',':
                onComma();
                break;
            case ':':
                onColon();
                break;
            default:  // ; < -
                onOther();
                break;
        }
        i = after;
        m_stretchStart = i;
    }
    m_at = size;
    takeStretch(size, ';');
    endChain();
}

// Returns the index after the literal; contentEnd gets the end of its content.
size_t Reader::skipString(size_t open, size_t& contentEnd) const {
    const char quote = m_script[open];
    const size_t size = m_script.size();
    for (size_t j = open + 1; j < size; ++j) {
        const char c = m_script[j];
        if (c == '\\') {
            ++j;
        } else if (c == quote) {
            contentEnd = j;
            return j + 1;
        } else if (c == '\n' && quote != '`') {
            contentEnd = j;
            return j;  // left open: it ends with its line
        }
    }
    contentEnd = size;
    return size;
}

// Returns the index after the regular expression at open, or open + 1 when it has no end on its line; the
// rest of that line is then taken for division, so a broken line is not searched again for every "/".
size_t Reader::skipRegex(size_t open) {
    if (open < m_noRegexBefore) {
        return open + 1;
    }
    bool inClass = false;
    for (size_t j = open + 1; j < m_script.size(); ++j) {
        const char c = m_script[j];
        if (c == '\\') {
            ++j;
        } else if (c == '\n') {
            m_noRegexBefore = j;
            return open + 1;  // no regular expression after all
        } else if (c == '[') {
            inClass = true;
        } else if (c == ']') {
            inClass = false;
        } else if (c == '/' && !inClass) {
            return j + 1;
        }
    }
    m_noRegexBefore = m_script.size();
    return open + 1;
}

size_t Reader::endOfLine(size_t from) const {
    const size_t newline = m_script.find('\n', from);
    return newline == NPOS ? m_script.size() : newline + 1;
}

bool Reader::atLineStart(size_t at) const {
    while (at > m_stretchStart && (m_script[at - 1] == ' ' || m_script[at - 1] == '\t')) {
        --at;
    }
    return at == 0 || m_script[at - 1] == '\n';
}

bool Reader::regexMayStart() {
    if (m_previous == Token::Operand && !m_stretch.empty()) {
        return !lastStretch().operand;  // after return, typeof, ...
    }
    return m_previous != Token::Operand && m_previous != Token::Literal && m_previous != Token::Close;
}

const Stretch& Reader::lastStretch() {
    if (!m_stretchKnown) {
        m_stretchRead = readStretch(m_stretch);
        m_stretchKnown = true;
    }
    return m_stretchRead;
}

// Takes the bytes between the last stop and this one as a token, when they hold one. stop tells what comes
// next: an identifier before "(" or "[" is called or indexed, not a value.
void Reader::takeStretch(size_t end, char stop) {
    size_t last = end;
    while (last > m_stretchStart && isBlank(m_script[last - 1])) {
        --last;
    }
    if (last == m_stretchStart) {
        return;
    }
    m_stretch = m_script.substr(m_stretchStart, last - m_stretchStart);
    m_stretchKnown = false;
    leaveAssignment();
    if (m_chain) {
        if (m_expectOperand) {
            const Stretch& stretch = lastStretch();
            const bool variable = stretch.single && stretch.operand && stop != '(' && stop != '[';
            m_parts.push_back({variable ? Part::Name : Part::Unknown, stretch.name});
            m_expectOperand = false;
        } else {
            endChain();
        }
    }
    m_beforeStretch = m_previous;
    m_previous = isIdent(m_script[last - 1]) ? Token::Operand : Token::Other;
}

void Reader::onLiteral(std::string_view literal, char quote) {
    if (m_chain && !m_expectOperand) {
        endChain();
    }
    if (!m_chain) {
        startChain(m_previous);
    }
    m_parts.push_back({Part::Literal, literal, quote});
    m_expectOperand = false;
    m_previous = Token::Literal;
    m_lastLiteral = literal;
}

void Reader::onPlus() {
    leaveAssignment();
    if (m_chain) {
        if (m_expectOperand) {
            m_parts.push_back({Part::Unknown, {}});
        }
        m_expectOperand = true;
    } else if (m_previous == Token::Operand && lastStretch().single && lastStretch().operand) {
        startChain(m_beforeStretch);  // a variable that the chain begins with
        m_parts.push_back({Part::Name, lastStretch().name});
        m_expectOperand = true;
    } else if (m_previous == Token::Operand || m_previous == Token::Close) {
        startChain(Token::Other);  // what stands before the "+" is no string the page gives
        m_parts.push_back({Part::Unknown, {}});
        m_expectOperand = true;
    }
    m_previous = Token::Plus;
}

void Reader::onAssign(bool adding) {
    leaveAssignment();
    endChain();
    m_target = m_previous == Token::Operand ? lastStretch().name : std::string_view{};
    m_previous = adding ? Token::AddAssign : Token::Assign;
}

void Reader::onOpen(char bracket) {
    leaveAssignment();
    endChain();
    Frame frame{.bracket = bracket};
    if (bracket == '(') {
        if (m_previous == Token::Operand && lastStretch().operand && lastStretch().before != "function") {
            frame.calleeName = lastStretch().name;
            frame.isNew = lastStretch().before == "new";
            frame.callee = calleeOf(frame.calleeName, frame.isNew);
        }
    } else if (m_previous == Token::Colon) {
        frame.owner = m_key;
    } else if (m_previous == Token::Assign) {
        frame.owner = m_target;
    }
    if (m_frames.size() < MAX_FRAMES) {
        m_frames.push_back(frame);
    } else {
        ++m_lostFrames;
    }
    m_previous = Token::Open;
}

void Reader::onClose(char bracket) {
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

void Reader::onComma() {
    leaveAssignment();
    endChain();
    if (Frame* frame = top()) {
        ++frame->argument;
    }
    m_previous = Token::Comma;
}

void Reader::onColon() {
    leaveAssignment();
    endChain();
    m_key = m_previous == Token::Literal                           ? m_lastLiteral
            : m_previous == Token::Operand && lastStretch().single ? lastStretch().name
                                                                   : std::string_view{};
    m_previous = Token::Colon;
}

void Reader::onOther() {
    leaveAssignment();
    endChain();
    m_previous = Token::Other;
}

void Reader::startChain(Token before) {
    m_chain = true;
    m_expectOperand = false;
    m_parts.clear();
    m_chainAt = m_at;
    m_context = Context::Plain;
    m_contextName = {};
    m_contextFrame = m_frames.empty() ? NPOS : m_frames.size() - 1;
    m_contextArgument = m_frames.empty() ? 0 : m_frames.back().argument;
    switch (before) {
        case Token::Open:
        case Token::Comma:
            m_context = Context::Argument;
            break;
        case Token::Colon:
            m_context = Context::Key;
            m_contextName = m_key;
            break;
        case Token::Assign:
            m_context = Context::Variable;
            m_contextName = m_target;
            break;
        case Token::AddAssign:
            m_context = Context::Variable;
            m_contextName = m_target;
            m_parts.push_back({Part::Unknown, {}});  // what the variable held before
            break;
        case Token::Plus:
            m_parts.push_back({Part::Unknown, {}});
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
        m_parts.push_back({Part::Unknown, {}});
    }
    emit();
    // Only after the chain is read: it may use what the variable held before.
    const bool oneLiteral = m_parts.size() == 1 && m_parts[0].kind == Part::Literal;
    if (m_context == Context::Variable && !m_contextName.empty()) {
        if (oneLiteral && m_parts[0].quote != '`') {
            m_variables.set(m_contextName, m_parts[0].text, !m_pageText, positionOf(m_chainAt));
        } else {
            m_variables.forget(m_contextName, positionOf(m_chainAt));
        }
    }
    Frame* frame = m_contextFrame < m_frames.size() ? &m_frames[m_contextFrame] : nullptr;
    if (oneLiteral && frame != nullptr && m_context == Context::Argument && frame->bracket == '(') {
        frame->lastLiteral = m_parts[0].text;
        frame->lastLiteralArgument = m_contextArgument;
    }
}

void Reader::emit() {
    if (m_sink == nullptr) {
        return;
    }
    const Frame* frame = m_contextFrame < m_frames.size() ? &m_frames[m_contextFrame] : nullptr;
    bool relevant = false;
    for (const Part& part : m_parts) {
        relevant = relevant || (part.kind == Part::Literal && holdsSwfOrMarkup(part.text));
    }
    if (!relevant && !mayNameMovie(frame)) {
        return;
    }
    const Form form = formOf(frame);
    if (!relevant && !form.namesMovie) {
        return;
    }
    m_text.clear();
    for (const Part& part : m_parts) {
        appendDecoded(part);
    }
    writeWhere(form);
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

// Whether the chain stands where a Flash form may take it as a movie without ".swf".
bool Reader::mayNameMovie(const Frame* frame) const {
    if (frame == nullptr) {
        return false;
    }
    if (frame->bracket == '(') {
        return frame->callee == Callee::EmbedSwf || frame->callee == Callee::NewSwfObject ||
               frame->callee == Callee::AcFlRunContent;
    }
    return frame->bracket == '{' && m_context == Context::Key && m_contextName == "data";
}

// Where the chain stands, and whether the Flash form it stands in takes it as a movie.
Reader::Form Reader::formOf(const Frame* frame) const {
    const Frame* call = nullptr;
    for (size_t k = std::min(m_contextFrame + 1, m_frames.size()); k > 0; --k) {
        if (m_frames[k - 1].bracket == '(' && !m_frames[k - 1].calleeName.empty()) {
            call = &m_frames[k - 1];
            break;
        }
    }
    Form form;
    if (frame != nullptr && frame == call && m_context == Context::Argument) {
        const bool keyed = m_contextArgument % 2 == 1 && frame->lastLiteralArgument + 1 == m_contextArgument;
        if (frame->callee == Callee::AcFlRunContent && keyed &&
            (equalsIgnoringCase(frame->lastLiteral, "movie") ||
             equalsIgnoringCase(frame->lastLiteral, "src"))) {
            return {.kind = Form::Keyed,
                    .name = frame->calleeName,
                    .key = frame->lastLiteral,
                    .namesMovie = true,
                    .addsSwf = true};
        }
        if (frame->callee == Callee::AddVariable && m_contextArgument == 1 &&
            frame->lastLiteralArgument == 0) {
            return {.kind = Form::Keyed, .name = "flashvars", .key = frame->lastLiteral};
        }
        form = {.kind = frame->isNew ? Form::NewCall : Form::Call, .name = frame->calleeName};
        form.namesMovie = m_contextArgument == 0 &&
                          (frame->callee == Callee::EmbedSwf || frame->callee == Callee::NewSwfObject);
        return form;
    }
    if (m_context == Context::Key && !m_contextName.empty()) {
        const bool inCreateSwf = frame != nullptr && frame->bracket == '{' && call != nullptr &&
                                 call->callee == Callee::CreateSwf && call->argument == 0;
        const bool variables = frame != nullptr && equalsIgnoringCase(frame->owner, "flashvars");
        form = {
            .kind = Form::Keyed, .name = variables ? "flashvars" : "script setting", .key = m_contextName};
        form.namesMovie = inCreateSwf && m_contextName == "data";
        return form;
    }
    if (m_context == Context::Variable && !m_contextName.empty()) {
        return {.kind = Form::Keyed, .name = "script variable", .key = m_contextName};
    }
    if (frame != nullptr && frame->bracket != '(' && !frame->owner.empty()) {
        return {.kind = Form::Keyed, .name = "script setting", .key = frame->owner};
    }
    if (call != nullptr) {
        return {.kind = call->isNew ? Form::NewCall : Form::Call, .name = call->calleeName};
    }
    return {.kind = Form::Plain};
}

void Reader::writeWhere(const Form& form) {
    m_where.clear();
    switch (form.kind) {
        case Form::Keyed:
            m_where.append(form.name).append(" \"").append(form.key).append("\"");
            break;
        case Form::NewCall:
            m_where.append("new ").append(form.name).append(" call");
            break;
        case Form::Call:
            m_where.append(form.name).append(" call");
            break;
        case Form::Plain:
            m_where = "script string";
            break;
    }
}

}  // namespace

bool mayNameMovies(std::string_view script) {
    // Every word sought holds a "w" or a "_": memchr hops from one to the next, far faster than a look at
    // every byte.
    for (const char anchor : {'w', 'W', '_'}) {
        const char* const begin = script.data();
        const char* const end = begin + script.size();
        for (const char* at = begin; at < end; ++at) {
            at = static_cast<const char*>(std::memchr(at, anchor, static_cast<size_t>(end - at)));
            if (at == nullptr) {
                break;
            }
            if (triggerAt(script, static_cast<size_t>(at - begin))) {
                return true;
            }
        }
    }
    return false;
}

void readScript(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
                bool pageText) {
    Reader(script, variables, sink, position, pageText).read();
}

}  // namespace corvelle
