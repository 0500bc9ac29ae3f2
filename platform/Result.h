#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace corvelle {

enum class Outcome {
    Done,
    Failed,     // the work was not done; the result says why
    Cancelled,  // the user stopped it; nothing needs telling
};

// What an operation came to, for callers that decide what to tell the user: its outcome, the program's
// own message for the failure where it has one ("read file can not open !"), the reason in one line that
// names the file or the address, and the value the operation produced (for a failure, as far as it got).
template <typename Value = std::monostate>
struct Result {
    Outcome outcome = Outcome::Done;
    std::u16string message;
    std::string reason;
    Value value{};

    bool ok() const { return outcome == Outcome::Done; }

    static Result done(Value value = {}) { return {Outcome::Done, {}, {}, std::move(value)}; }
    static Result failed(std::string reason, std::u16string_view message = {}, Value value = {}) {
        return {Outcome::Failed, std::u16string(message), std::move(reason), std::move(value)};
    }
    static Result cancelled(std::string reason, Value value = {}) {
        return {Outcome::Cancelled, {}, std::move(reason), std::move(value)};
    }
};

}  // namespace corvelle
