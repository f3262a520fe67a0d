// The pieces of the outputs that scripts read: CSV fields and the progress
// line's figures.
#include "check_run.h"
#include "result_output.h"

#include <gtest/gtest.h>

namespace {

TEST(RFC4180Field, QuotesOnlyWhenNeeded)
{
    const struct
    {
        const char* text;
        const char* field;
    } cases[] = {{"plain", "plain"},
                 {"a,b", "\"a,b\""},
                 {"say \"hi\"", "\"say \"\"hi\"\"\""},
                 {"two\nlines", "\"two\nlines\""},
                 {"", ""}};
    for (const auto& c : cases)
        EXPECT_EQ(c.field, RFC4180Field(c.text)) << c.text;
}

TEST(FormatProgress, DoneRateAndTimeLeft)
{
    EXPECT_EQ("    0/10 files", FormatProgress(0, 10, 0));
    // 4 files in 2 s: 2 files/s, 6 left take 3 s.
    EXPECT_EQ("    4/10 files, 2.0 files/s, 0:03 left", FormatProgress(4, 10, 2));
    // 1 file in 100 s, 99 left: 9900 s.
    EXPECT_EQ("    1/100 files, 0.0 files/s, 165:00 left", FormatProgress(1, 100, 100));
}

} // namespace
