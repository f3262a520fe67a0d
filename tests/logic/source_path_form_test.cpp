// Which form of the source path the 8-bit analyser gets.
#include "source_path_form.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

namespace {

// Stands for a conversion that failed and, as the second argument, for a path that has no short
// form.
const AnsiPathConversion NONE = {false, false, 0};

AnsiPathConversion Lossless(std::size_t size)
{
    return {true, true, size};
}

// The conversion succeeded but lost characters, so a size within the limit is not enough:
// Lossy(40) is still refused.
AnsiPathConversion Lossy(std::size_t size)
{
    return {true, false, size};
}

struct FormCase
{
    const char* label;
    AnsiPathConversion given;
    AnsiPathConversion shortForm;
    SourcePathForm form;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormCase; without it a failing case would be printed as raw bytes.
void PrintTo(const FormCase& c, std::ostream* out)
{
    *out << c.label;
}

// The given path wins if it converts without loss to at most 259 bytes; otherwise the short form
// must pass the same two tests, or no form is left. With 600 bytes given, a short form of 259 is
// chosen and one of 260 is not.
const FormCase FORM_CASES[] = {
    {"ASCII path, as it is", Lossless(40), NONE, SOURCE_PATH_AS_GIVEN},
    {"as it is even with a short form", Lossless(40), Lossless(20), SOURCE_PATH_AS_GIVEN},
    {"empty path, as it is", Lossless(0), NONE, SOURCE_PATH_AS_GIVEN},
    {"259 bytes, the longest as it is", Lossless(259), Lossless(30), SOURCE_PATH_AS_GIVEN},
    {"260 bytes, short form", Lossless(260), Lossless(30), SOURCE_PATH_SHORT},
    {"name outside the code page, short form", Lossy(40), Lossless(25), SOURCE_PATH_SHORT},
    {"conversion failed, short form", NONE, Lossless(25), SOURCE_PATH_SHORT},
    {"outside the code page, no short form", Lossy(40), NONE, SOURCE_PATH_NONE},
    {"short form outside the code page too", Lossy(40), Lossy(40), SOURCE_PATH_NONE},
    {"too long, short form 259 bytes", Lossless(600), Lossless(259), SOURCE_PATH_SHORT},
    {"too long, short form 260 bytes", Lossless(600), Lossless(260), SOURCE_PATH_NONE},
    {"too long, no short form", Lossless(600), NONE, SOURCE_PATH_NONE},
    {"nothing converts", NONE, NONE, SOURCE_PATH_NONE},
};

class SourcePathFormTest : public testing::TestWithParam<FormCase>
{
};

TEST_P(SourcePathFormTest, ChoosesAFormTheAnalyserCanRead)
{
    const FormCase& c = GetParam();
    EXPECT_EQ(ChooseSourcePathForm(c.given, c.shortForm), c.form);
}

INSTANTIATE_TEST_SUITE_P(Cases, SourcePathFormTest, testing::ValuesIn(FORM_CASES), LabelName());

} // namespace
