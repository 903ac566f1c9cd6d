// Names for parameterised tests, so a test log says which case failed
// rather than printing the case's bytes.  GoogleTest allows letters, digits
// and '_' in a name, and each name of a suite must be unique (it says so
// when two are not).
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <string_view>

namespace test {

// "cr lf is one, a lone cr is not" -> "CrLfIsOneALoneCrIsNot".
inline std::string CaseName(std::string_view description) {
    std::string name;
    bool wordStart = true;
    for (char c : description) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (!std::isalnum(u)) {
            wordStart = true;
            continue;
        }
        name += wordStart ? static_cast<char>(std::toupper(u)) : c;
        wordStart = false;
    }
    return name;
}

// The name generator for a table whose cases describe themselves in `what`.
struct NamedByWhat {
    template <class Case>
    std::string operator()(const testing::TestParamInfo<Case>& info) const {
        return CaseName(info.param.what);
    }
};

}  // namespace test
