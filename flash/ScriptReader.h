#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>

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

// The string values a page's scripts give their variables, read in page order: a variable holds the string
// literal last assigned to it, and nothing once anything else is. Values put into texts are paid for from a
// budget, so a page that uses a long string many times costs no more than its own size.
class ScriptVariables {
public:
    explicit ScriptVariables(size_t budget) : m_budget(budget) {}

    // name and literal (undecoded) must outlive the scan, or be kept: keep copies them.
    void set(std::string_view name, std::string_view literal, bool keep);
    void forget(std::string_view name);
    // The undecoded literal of name, or nothing when it is unknown or the budget is spent.
    const std::string_view* use(std::string_view name);

private:
    std::unordered_map<std::string_view, std::string_view> m_values;
    std::deque<std::string> m_kept;
    size_t m_budget;
};

// Reads script text without running it: its string literals, the + chains that join them with variables,
// and the calls, settings and variables they are given to. Comments (//, /* */, <!-- and --> lines) are
// passed over; a string left open ends at its line's end, so broken quoting spoils one line at most.
// Calls sink.onScriptText for every chain that holds ".swf" or markup, or that a Flash form takes as a movie.
// textOutlivesScan: the text stays valid for the whole scan (the page's own bytes), so variables can keep
// views into it.
void readScript(std::string_view script, ScriptVariables& variables, ScriptTextSink& sink,
                bool textOutlivesScan);

}  // namespace corvelle
