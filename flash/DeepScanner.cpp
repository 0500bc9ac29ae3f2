#include "flash/DeepScanner.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

#include "flash/MarkupWalker.h"
#include "flash/MovieFinds.h"
#include "flash/MovieTokens.h"
#include "flash/MovieUrl.h"
#include "flash/PageTextDecoding.h"
#include "flash/ScriptReader.h"
#include "platform/AsciiText.h"
#include "platform/Charset.h"
#include "platform/Text.h"

namespace corvelle {
namespace {

// Markup written by a script that holds a script that writes markup...: followed this deep, no deeper.
constexpr int MAX_DEPTH = 4;

// Values substituted for script variables may add this much beyond the page's own size.
constexpr size_t VARIABLE_BUDGET_SLACK = 65536;

// Attributes whose value is an address, spaces and all.
bool isAddressAttribute(std::string_view name) {
    for (const std::string_view exact :
         {"href", "data", "action", "background", "poster", "codebase", "base"}) {
        if (name == exact) {
            return true;
        }
    }
    for (const std::string_view tail : {"src", "url", "movie", "swf", "file", "path"}) {
        if (name.ends_with(tail)) {
            return true;
        }
    }
    return false;
}

// A browser drops tabs and line breaks from an address: value itself when it holds none, else a copy
// without them in storage.
std::string_view withoutLineBreaks(std::string_view value, std::string& storage) {
    const auto lineBreak = [](char c) { return c == '\t' || c == '\n' || c == '\r'; };
    if (std::none_of(value.begin(), value.end(), lineBreak)) {
        return value;
    }
    storage.clear();
    for (const char c : value) {
        if (!lineBreak(c)) {
            storage += c;
        }
    }
    return storage;
}

bool looksLikeMarkup(std::string_view text) {
    for (size_t open = text.find('<'); open != std::string_view::npos; open = text.find('<', open + 1)) {
        const char next = open + 1 < text.size() ? text[open + 1] : '\0';
        if ((next >= 'a' && next <= 'z') || (next >= 'A' && next <= 'Z') || next == '!') {
            return true;
        }
    }
    return false;
}

bool mentionsSwf(std::string_view text) {
    for (size_t dot = text.find('.'); dot != std::string_view::npos; dot = text.find('.', dot + 1)) {
        if (startsWithIgnoringCase(text.substr(dot), ".swf")) {
            return true;
        }
    }
    return false;
}

// The last byte of text after which a movie's beginning is unknown: an UNKNOWN_PART, or the end of a
// server template expression or of markup ("<", ">", quotes). (find_last_of would search the five bytes
// with memchr for every byte of the text.)
size_t lastCutBefore(std::string_view text) {
    for (size_t i = text.size(); i > 0; --i) {
        const char c = text[i - 1];
        if (c == UNKNOWN_PART || c == '<' || c == '>' || c == '"' || c == '\'') {
            return i - 1;
        }
    }
    return std::string_view::npos;
}

const TagAttribute* findAttribute(std::span<const TagAttribute> attributes, std::string_view lowerName) {
    for (const TagAttribute& attribute : attributes) {
        if (equalsIgnoringCase(attribute.name, lowerName)) {
            return &attribute;
        }
    }
    return nullptr;
}

// value with its character references decoded: value itself when it holds none, else a copy in storage. A
// tag's values are mostly plain, and the ones worth reading would each cost a string otherwise.
std::string_view decoded(std::string_view value, std::string& storage) {
    if (value.find('&') == std::string_view::npos) {
        return value;
    }
    storage.clear();
    appendCharacterReferencesDecoded(value, storage);
    return storage;
}

// Reads the page (and what its scripts write) into a list of references.
class DeepReader final : public MarkupVisitor, public ScriptTextSink {
public:
    explicit DeepReader(std::string_view page)
        : m_page(page), m_variables(page.size() + VARIABLE_BUDGET_SLACK) {}

    void read() { walkMarkup(m_page, *this); }
    MovieFinds& finds() { return m_finds; }
    const std::optional<std::string>& baseHref() const { return m_baseHref; }

private:
    void onTag(std::string_view name, std::span<const TagAttribute> attributes) override;
    void onScript(std::string_view script, bool mayNameMovies) override;
    void onScriptText(const ScriptText& found) override;

    void readParam(std::span<const TagAttribute> attributes);
    void readAttribute(std::string_view tag, std::string_view name, std::string_view value, bool flashType);
    void readNestedScript(std::string_view script, bool mayNameMovies);
    void addTokens(std::string_view text, TextKind kind, std::string_view where);
    void addNamedMovie(std::string_view value, std::string_view where, bool addsSwf);

    bool isPageText(std::string_view text) const {
        const std::less_equal<const char*> notAfter;
        return notAfter(m_page.data(), text.data()) &&
               notAfter(text.data() + text.size(), m_page.data() + m_page.size());
    }

    std::string_view m_page;
    ScriptVariables m_variables;
    MovieFinds m_finds;
    std::optional<std::string> m_baseHref;
    int m_depth = 0;
    size_t m_position = 0;  // where the page's tag or script being read stands
    std::string_view m_whereSuffix;
    std::vector<MovieToken> m_tokens;
};

void DeepReader::onTag(std::string_view name, std::span<const TagAttribute> attributes) {
    if (isPageText(name)) {
        m_position = static_cast<size_t>(name.data() - m_page.data());
    }
    const std::string tag = asciiLowered(name);
    if (tag == "base" && m_depth == 0 && !m_baseHref) {
        if (const TagAttribute* href = findAttribute(attributes, "href")) {
            std::string decodedHref;
            std::string plainHref;
            m_baseHref = std::string(withoutLineBreaks(decoded(href->value, decodedHref), plainHref));
        }
    }
    if (tag == "param") {
        readParam(attributes);
        return;
    }
    const TagAttribute* type = findAttribute(attributes, "type");
    const std::string typeText = type != nullptr ? asciiLowered(type->value) : std::string();
    const bool flashType = typeText.find("shockwave-flash") != std::string::npos ||
                           typeText.find("futuresplash") != std::string::npos;
    for (const TagAttribute& attribute : attributes) {
        readAttribute(tag, attribute.name, attribute.value, flashType);
    }
}

// <param name="movie" value="..."> names a movie; so, inside their query, may other parameters' values.
void DeepReader::readParam(std::span<const TagAttribute> attributes) {
    const TagAttribute* name = findAttribute(attributes, "name");
    const TagAttribute* value = findAttribute(attributes, "value");
    if (name == nullptr || value == nullptr) {
        return;
    }
    std::string storage;
    const std::string parameter = asciiLowered(decoded(name->value, storage));
    if (parameter != "movie" && !mentionsSwf(value->value)) {
        return;
    }
    const std::string_view text = decoded(value->value, storage);
    if (parameter == "flashvars") {
        addTokens(text, TextKind::Variables, "flashvars");
        return;
    }
    const std::string where = "param \"" + parameter + "\"";
    std::string plain;
    const std::string_view address = withoutLineBreaks(text, plain);
    addTokens(address, TextKind::Address, where);
    if (parameter == "movie") {
        addNamedMovie(address, where, false);
    }
}

void DeepReader::readAttribute(std::string_view tag, std::string_view name, std::string_view value,
                               bool flashType) {
    // Most attributes of a tag name no movie (sizes, colours, types): they are passed over undecoded.
    const std::string_view raw = trimmedAscii(value);
    const bool script = startsWithIgnoringCase(name, "on") || startsWithIgnoringCase(raw, "javascript:") ||
                        raw.starts_with('{') || raw.starts_with('[');
    const bool typed = flashType && ((tag == "embed" && equalsIgnoringCase(name, "src")) ||
                                     (tag == "object" && equalsIgnoringCase(name, "data")));
    if (script ? !mayNameMovies(value) : !typed && !mentionsSwf(value)) {
        return;
    }
    const std::string attribute = asciiLowered(name);
    std::string storage;
    const std::string_view text = decoded(value, storage);
    const std::string_view content = trimmedAscii(text);
    if (attribute.starts_with("on")) {
        readNestedScript(text, mayNameMovies(text));
    } else if (startsWithIgnoringCase(content, "javascript:")) {
        readNestedScript(content.substr(11), mayNameMovies(content.substr(11)));
    } else if (content.starts_with('{') || content.starts_with('[')) {
        readNestedScript(content, mayNameMovies(content));  // settings written as JSON
    } else if (attribute == "flashvars") {
        addTokens(text, TextKind::Variables, "flashvars");
    } else {
        const std::string where = std::string(tag) + " " + attribute;
        if (!isAddressAttribute(attribute)) {
            addTokens(text, TextKind::Words, where);
            return;
        }
        std::string plain;
        const std::string_view address = withoutLineBreaks(text, plain);
        addTokens(address, TextKind::Address, where);
        if (flashType &&
            ((tag == "embed" && attribute == "src") || (tag == "object" && attribute == "data"))) {
            addNamedMovie(address, where, false);
        }
    }
}

void DeepReader::onScript(std::string_view script, bool mayName) {
    if (!isPageText(script)) {
        readNestedScript(script, mayName);
        return;
    }
    m_position = static_cast<size_t>(script.data() - m_page.data());
    // Most scripts of a page cannot name a movie; they are read only if a variable of theirs is needed.
    if (mayName) {
        readScript(script, m_variables, this, m_position, true);
    } else {
        m_variables.addUnread(script, m_position);
    }
}

void DeepReader::readNestedScript(std::string_view script, bool mayName) {
    if (m_depth >= MAX_DEPTH || !mayName) {
        return;
    }
    ++m_depth;
    readScript(script, m_variables, this, m_position, false);
    --m_depth;
}

void DeepReader::onScriptText(const ScriptText& found) {
    if (looksLikeMarkup(found.text)) {
        if (m_depth < MAX_DEPTH) {
            const std::string_view outerSuffix = m_whereSuffix;
            m_whereSuffix = " written by script";
            ++m_depth;
            walkMarkup(found.text, *this);
            --m_depth;
            m_whereSuffix = outerSuffix;
        }
    } else {
        addTokens(found.text, TextKind::Words, found.where);
    }
    if (found.namesMovie) {
        addNamedMovie(found.text, found.where, found.addsSwf);
    }
}

void DeepReader::addTokens(std::string_view text, TextKind kind, std::string_view where) {
    m_tokens.clear();
    findMovieTokens(text, kind, m_tokens);
    for (const MovieToken& token : m_tokens) {
        if (token.parameter.empty() && token.container.empty()) {
            m_finds.add(token.reference, {}, where, m_whereSuffix);
            continue;
        }
        std::string value;
        appendPercentDecoded(token.reference, value);
        std::string description;
        if (token.container.empty()) {
            description.append("flashvars \"").append(token.parameter).append("\"");
        } else {
            description.append(where).append(" parameter \"").append(token.parameter).append("\"");
        }
        m_finds.add(value, token.container, description, m_whereSuffix);
    }
}

// A value that a Flash form takes as a movie, with or without ".swf". After a part the page does not give
// (a variable, a server template expression) the movie's beginning is unknown, unless what follows is an
// address on its own.
void DeepReader::addNamedMovie(std::string_view value, std::string_view where, bool addsSwf) {
    std::string_view movie = trimmedAscii(value);
    const size_t cut = lastCutBefore(movie.substr(0, movie.find('?')));
    if (cut != std::string_view::npos) {
        movie = trimmedAscii(movie.substr(cut + 1));
        if (!isAbsoluteReference(movie)) {
            return;
        }
    }
    if (movie.empty() || movie.front() == '#') {
        return;
    }
    if (!addsSwf) {
        m_finds.add(movie, {}, where, m_whereSuffix);
        return;
    }
    // As the page's AC_FL_RunContent does: ".swf" goes before the query.
    const size_t query = movie.find('?');
    const std::string_view path = movie.substr(0, query);
    if (path.empty()) {
        return;
    }
    std::string withSwf(path);
    if (!endsWithSwf(path)) {
        withSwf += ".swf";
    }
    if (query != std::string_view::npos) {
        withSwf += movie.substr(query);
    }
    m_finds.add(withSwf, {}, where, m_whereSuffix);
}

}  // namespace

std::vector<DeepFind> findMoviesDeep(std::u16string_view pageAddress, std::string_view pageText,
                                     std::string_view charset) {
    const std::string_view page = pageText.substr(0, pageText.find('\0'));
    DeepReader reader(page);
    reader.read();
    TextDecoder decoder(charset);
    MovieUrlResolver resolver(wideToUtf8(pageAddress));
    if (reader.baseHref()) {
        resolver.setBase(wideToUtf8(decoder.widen(*reader.baseHref())));
    }
    return reader.finds().resolve(resolver, decoder);
}

std::vector<DeepFind> findExtraMovies(std::u16string_view pageAddress, std::string_view pageText,
                                      const std::vector<std::u16string>& specified,
                                      std::string_view charset) {
    const std::unordered_set<std::u16string_view> listed(specified.begin(), specified.end());
    std::vector<DeepFind> extra;
    for (DeepFind& find : findMoviesDeep(pageAddress, pageText, charset)) {
        if (!listed.contains(find.url)) {
            extra.push_back(std::move(find));
        }
    }
    return extra;
}

}  // namespace corvelle
