#pragma once

#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include <gtest/gtest.h>

namespace corvelle::test {

// Names parameterised tests after their cases' label field.
struct LabelName {
    template <typename Case>
    std::string operator()(const ::testing::TestParamInfo<Case>& param) const {
        std::string name;
        for (const char c : std::string(param.param.label)) {
            name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        }
        return name;
    }
};

template <typename Case>
concept LabelledCase = requires(const Case& c) {
    std::string_view(c.label);
};
template <typename Case>
concept NamedCase = !LabelledCase<Case> && requires(const Case& c) {
    std::string_view(c.name);
};

// GoogleTest shows a table's case by these when a test fails, so the failure names its row rather than
// showing the case's bytes. A test file brings them in with `using test::PrintTo;` in the namespace of its
// case types, where GoogleTest looks for them.
template <LabelledCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.label;
}
template <NamedCase Case>
void PrintTo(const Case& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace corvelle::test
