#pragma once

#include <cctype>
#include <string>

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

}  // namespace corvelle::test
