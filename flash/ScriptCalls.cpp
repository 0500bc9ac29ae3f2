/*
 * Works out which call or setting of a script a chain of strings stands in, from the brackets open
 * around it, and puts that into words. The callee is classified once, when its bracket opens, and
 * kept in the frame; mayNameMovieAt then rules chains out cheaply, formAt settles the form, and
 * describeForm words it. Nothing is stored between calls, and a CallForm only views names and keys
 * held elsewhere, so it must be used while the script text lives.
 */
#include "flash/ScriptCalls.h"

#include <algorithm>

#include "platform/AsciiText.h"

namespace corvelle {
namespace {

// Whether the last component of a dotted name is word (which holds no dot): the name ends with it, after a
// dot or nothing.
bool lastComponentIs(std::string_view name, std::string_view word) {
    // The order keeps the index in range: for "swfobject.embedSWF" it is 18 - 8 - 1 = 9, the dot,
    // while "myembedSWF" has a "y" there and fails.
    return name.ends_with(word) && (name.size() == word.size() || name[name.size() - word.size() - 1] == '.');
}

// A chain outside all brackets has npos as its frame, which gives null here.
const ScriptFrame* frameAt(std::span<const ScriptFrame> frames, size_t index) {
    return index < frames.size() ? &frames[index] : nullptr;
}

}  // namespace

Callee calleeOf(std::string_view name, bool isNew) {
    // Asked of every call a script makes: the last byte picks the few names to compare, each at the end.
    if (name.empty()) {
        return Callee::Other;
    }
    switch (name.back()) {
        case 'F':
            if (lastComponentIs(name, "embedSWF")) {
                return Callee::EmbedSwf;
            }
            if (lastComponentIs(name, "createSWF")) {
                return Callee::CreateSwf;
            }
            break;
        case 't':
            // Without "new" these names fall through to the next test and end as Other.
            if (isNew && (lastComponentIs(name, "SWFObject") || lastComponentIs(name, "FlashObject"))) {
                return Callee::NewSwfObject;
            }
            // AC_FL_RunContent, whatever stands before it.
            if (name.ends_with("AC_FL_RunContent")) {
                return Callee::AcFlRunContent;
            }
            break;
        case 'e':
            if (lastComponentIs(name, "addVariable")) {
                return Callee::AddVariable;
            }
            break;
        default:
            break;
    }
    return Callee::Other;
}

// May say yes too often, never too rarely: it checks neither the argument's position nor that
// "data" belongs to createSWF, which formAt does. A form added there with namesMovie must be let
// through here too.
bool mayNameMovieAt(std::span<const ScriptFrame> frames, const ChainPlace& place) {
    const ScriptFrame* frame = frameAt(frames, place.frame);
    if (frame == nullptr) {
        return false;
    }
    if (frame->bracket == '(') {
        return frame->callee == Callee::EmbedSwf || frame->callee == Callee::NewSwfObject ||
               frame->callee == Callee::AcFlRunContent;
    }
    return frame->bracket == '{' && place.kind == ChainPlace::Kind::Key && place.name == "data";
}

CallForm formAt(std::span<const ScriptFrame> frames, const ChainPlace& place) {
    using Form = CallForm::Kind;
    const ScriptFrame* frame = frameAt(frames, place.frame);
    const ScriptFrame* call = nullptr;
    // Looks outward from the chain's own frame for the nearest named call, passing over plain
    // parentheses and other brackets. With npos as the frame, the + 1 wraps to 0 and no call is
    // found.
    for (size_t k = std::min(place.frame + 1, frames.size()); k > 0; --k) {
        if (frames[k - 1].bracket == '(' && !frames[k - 1].calleeName.empty()) {
            call = &frames[k - 1];
            break;
        }
    }
    if (frame != nullptr && frame == call && place.kind == ChainPlace::Kind::Argument) {
        // Arguments come as key, value pairs: in ("movie", "intro") the value is argument 1 and
        // the last literal argument 0. With no literal yet, npos + 1 wraps to 0, which no odd
        // position equals.
        const bool keyed = place.argument % 2 == 1 && frame->lastLiteralArgument + 1 == place.argument;
        if (frame->callee == Callee::AcFlRunContent && keyed &&
            (equalsIgnoringCase(frame->lastLiteral, "movie") ||
             equalsIgnoringCase(frame->lastLiteral, "src"))) {
            return {.kind = Form::Keyed,
                    .name = frame->calleeName,
                    .key = frame->lastLiteral,
                    .namesMovie = true,
                    .addsSwf = true};
        }
        // addVariable("file", "a.flv") is described as flashvars "file", like a key of a flashvars
        // object.
        if (frame->callee == Callee::AddVariable && place.argument == 1 && frame->lastLiteralArgument == 0) {
            return {.kind = Form::Keyed, .name = "flashvars", .key = frame->lastLiteral};
        }
        return {.kind = frame->isNew ? Form::NewCall : Form::Call,
                .name = frame->calleeName,
                .namesMovie = place.argument == 0 &&
                              (frame->callee == Callee::EmbedSwf || frame->callee == Callee::NewSwfObject)};
    }
    if (place.kind == ChainPlace::Kind::Key && !place.name.empty()) {
        // In createSWF({data: "intro"}, ...) the commas inside the braces count for the inner
        // frame, so the call's argument stays 0 throughout its first object.
        const bool inCreateSwf = frame != nullptr && frame->bracket == '{' && call != nullptr &&
                                 call->callee == Callee::CreateSwf && call->argument == 0;
        const bool variables = frame != nullptr && equalsIgnoringCase(frame->owner, "flashvars");
        return {.kind = Form::Keyed,
                .name = variables ? "flashvars" : "script setting",
                .key = place.name,
                .namesMovie = inCreateSwf && place.name == "data"};
    }
    if (place.kind == ChainPlace::Kind::Variable && !place.name.empty()) {
        return {.kind = Form::Keyed, .name = "script variable", .key = place.name};
    }
    // Reached by elements without a key of their own: in files = ["a.swf"] the array's owner,
    // files, serves as the key.
    if (frame != nullptr && frame->bracket != '(' && !frame->owner.empty()) {
        return {.kind = Form::Keyed, .name = "script setting", .key = frame->owner};
    }
    // What is left inside a call, such as a string in extra parentheses, gets the call's name but
    // is not taken as a movie.
    if (call != nullptr) {
        return {.kind = call->isNew ? Form::NewCall : Form::Call, .name = call->calleeName};
    }
    return {.kind = Form::Plain};
}

// The views in form must not point into where, which is emptied before they are read.
void describeForm(const CallForm& form, std::string& where) {
    where.clear();
    switch (form.kind) {
        case CallForm::Kind::Keyed:
            where.append(form.name).append(" \"").append(form.key).append("\"");
            break;
        case CallForm::Kind::NewCall:
            where.append("new ").append(form.name).append(" call");
            break;
        case CallForm::Kind::Call:
            where.append(form.name).append(" call");
            break;
        case CallForm::Kind::Plain:
            where = "script string";
            break;
    }
}

}  // namespace corvelle
