#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace corvelle {

// The calls and settings of a script that take a movie's address, and how a string that stands in one is
// described ("swfobject.embedSWF call", "flashvars \"file\"").

// The calls whose arguments the reader looks at more closely.
enum class Callee : uint8_t { Other, EmbedSwf, NewSwfObject, AcFlRunContent, AddVariable, CreateSwf };

// The call a (dotted) name stands for; isNew: the name follows "new".
Callee calleeOf(std::string_view name, bool isNew);

// A bracket open where the reader stands, with what it belongs to.
struct ScriptFrame {
    char bracket;
    Callee callee = Callee::Other;
    bool isNew = false;
    std::string_view calleeName{};  // for "(": the function called; empty when none or a definition
    std::string_view owner{};       // for "{" and "[": the key or variable they are given to
    size_t argument = 0;
    std::string_view lastLiteral{};                       // the last argument that was one literal...
    size_t lastLiteralArgument = std::string_view::npos;  // ...and its position
};

// Where a chain of strings stands: what it is given to.
struct ChainPlace {
    enum class Kind : uint8_t { Plain, Argument, Key, Variable };
    Kind kind = Kind::Plain;
    std::string_view name{};                // the key or the variable
    size_t frame = std::string_view::npos;  // the frame the chain stands in
    size_t argument = 0;                    // ... and its argument there
};

// The form a chain stands in, and whether that form takes it as a movie.
struct CallForm {
    enum class Kind : uint8_t { Plain, Call, NewCall, Keyed };
    Kind kind = Kind::Plain;
    std::string_view name{};  // the callee, or what the key belongs to
    std::string_view key{};
    bool namesMovie = false;
    bool addsSwf = false;  // the script adds ".swf" to it (AC_FL_RunContent)
};

// Whether the chain stands where a Flash form may take it as a movie without ".swf"; a quick look before
// formAt.
bool mayNameMovieAt(std::span<const ScriptFrame> frames, const ChainPlace& place);

CallForm formAt(std::span<const ScriptFrame> frames, const ChainPlace& place);

// The form in a few words, into where.
void describeForm(const CallForm& form, std::string& where);

}  // namespace corvelle
