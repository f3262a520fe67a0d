// Turns a case label into a name GoogleTest accepts, for tables of cases.
#pragma once

#include <cctype>
#include <string>

inline std::string CaseName(const char* label)
{
    std::string name;
    for (const char* c = label; *c != '\0'; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Name generator for INSTANTIATE_TEST_SUITE_P over cases with a `label`.
struct LabelName
{
    template <typename Info> std::string operator()(const Info& info) const
    {
        return CaseName(info.param.label);
    }
};
