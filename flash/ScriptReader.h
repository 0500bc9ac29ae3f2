#pragma once

#include <cstddef>
#include <string_view>

#include "flash/ScriptVariables.h"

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

// True when script holds a word without which nothing it builds can name a movie: "swf" (.swf, embedSWF,
// SWFObject, createSWF), "shockwave" (a Flash type in written markup) or "AC_FL", in any case. Fast enough
// to ask of every script of a page.
bool mayNameMovies(std::string_view script);

// Whether a word that mayNameMovies seeks stands around text[k], which is a "w" (swf, shockwave) or a "_"
// (AC_FL), in any case.
bool movieWordAt(std::string_view text, size_t k);

// Reads script text without running it: its string literals, the + chains that join them with variables,
// and the calls, settings and variables they are given to. Comments (//, /* */, <!-- and --> lines) are
// passed over; a string left open ends at its line's end, so broken quoting spoils one line at most.
// Calls sink.onScriptText for every chain that holds ".swf" or markup, or that a Flash form takes as a movie;
// without a sink only the variables are read. position: where the script stands in the page; pageText:
// script is the page's own bytes (so variables may keep views into it, and offsets in it are positions).
void readScript(std::string_view script, ScriptVariables& variables, ScriptTextSink* sink, size_t position,
                bool pageText);

}  // namespace corvelle
