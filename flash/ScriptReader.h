#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace corvelle {

// A text that a script builds from string literals and names a movie, or may.
struct ScriptText {
    std::string_view text;    // escapes decoded; parts the page does not give are UNKNOWN_PART
    std::string_view where;   // where the page builds it, in a few words: swfobject.embedSWF call
    bool namesMovie = false;  // a form that names a movie: the text is one even without ".swf"
    bool addsSwf = false;     // ... to which the page's script adds ".swf" (AC_FL_RunContent)
};

class ScriptTextSink {
public:
    virtual ~ScriptTextSink() = default;
    virtual void onScriptText(const ScriptText& found) = 0;
};

// The string values a page's scripts give their variables: a variable holds the string literal last
// assigned to it in page order, and nothing once anything else is. Positions are offsets in the page.
// Scripts that cannot name a movie are not read at once but kept; they are read for their variables the
// first time a variable is asked for in vain, so each script is read once at most. Values put into texts
// are paid for from a budget, so a page that uses a long string many times costs no more than its size.
class ScriptVariables {
public:
    explicit ScriptVariables(size_t budget) : m_budget(budget) {}

    // script must outlive the scan (the page's own bytes).
    void addUnread(std::string_view script, size_t position);
    // name and literal (undecoded) must outlive the scan, or be kept: keep copies them. An assignment at
    // an earlier position than the one recorded changes nothing.
    void set(std::string_view name, std::string_view literal, bool keep, size_t position);
    void forget(std::string_view name, size_t position);
    // The undecoded literal name holds, or nothing when it is unknown or the budget is spent.
    std::optional<std::string_view> use(std::string_view name);

private:
    struct Value {
        std::string_view literal;
        size_t position;
        bool known;
    };

    void assign(std::string_view name, Value value);
    void readUnread();

    std::unordered_map<std::string_view, Value> m_values;
    std::vector<std::pair<std::string_view, size_t>> m_unread;
    std::deque<std::string> m_kept;
    size_t m_budget;
};

// True when script holds a word without which nothing it builds can name a movie: "swf" (.swf, embedSWF,
// SWFObject, createSWF), "shockwave" (a Flash type in written markup) or "AC_FL", in any case. Fast enough
// to ask of every script of a page.
bool mayNameMovies(std::string_view script);

// Reads script text without running it: its string literals, the + chains that join them with variables,
// and the calls, settings and variables they are given to. Comments (//, /* */, <!-- and --> lines) are
// passed over; a string left open ends at its line's end, so broken quoting spoils one line at most.
// Calls sink.onScriptText for every chain that holds ".swf" or markup, or that a Flash form takes as a movie;
// without a sink only the variables are read. position: where the script stands in the page; pageText:
// script is the page's own bytes (so variables may keep views into it, and offsets in it are positions).
void readScript(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
                bool pageText);

}  // namespace corvelle
