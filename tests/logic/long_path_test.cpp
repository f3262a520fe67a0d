// The long form of paths, in which the report files are opened when their
// paths are too long for the plain form.
#include "link/long_path.h"

#include "common/case_name.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Turns paths into the long form and back and compares both results, using the first result as
// input for the second. A buffer test then checks the exact capacity each direction needs and that
// a refusal leaves an empty string.
struct LongFormCase
{
    const char* label;
    const wchar_t* path;
    const wchar_t* longForm;
    // Not always equal to `path`: one given in long form already comes back without its prefix.
    const wchar_t* plainForm; // what the long form gives back
};

void PrintTo(const LongFormCase& c, std::ostream* out)
{
    *out << c.label;
}

// A share swaps its two leading backslashes for the long prefix with UNC, and the way back
// restores them. A volume name has no plain form, so it keeps its prefix both ways. A relative
// path stays as it is, because Windows does not resolve paths behind that prefix.
const LongFormCase LONG_FORM_CASES[] = {
    {"drive path", L"C:\\Music\\a.txt", L"\\\\?\\C:\\Music\\a.txt", L"C:\\Music\\a.txt"},
    {"share", L"\\\\server\\share\\a.txt", L"\\\\?\\UNC\\server\\share\\a.txt", L"\\\\server\\share\\a.txt"},
    {"already long", L"\\\\?\\C:\\a.txt", L"\\\\?\\C:\\a.txt", L"C:\\a.txt"},
    {"already long share", L"\\\\?\\UNC\\server\\share\\a", L"\\\\?\\UNC\\server\\share\\a",
     L"\\\\server\\share\\a"},
    {"device path", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x", L"\\\\.\\pipe\\x"},
    {"long form of a volume name", L"\\\\?\\Volume{1}\\a", L"\\\\?\\Volume{1}\\a", L"\\\\?\\Volume{1}\\a"},
    {"name outside code pages", L"D:\\\u65e5\u672c\\\U0001F3B5.txt", L"\\\\?\\D:\\\u65e5\u672c\\\U0001F3B5.txt",
     L"D:\\\u65e5\u672c\\\U0001F3B5.txt"},
    {"relative, left alone", L"out\\a.txt", L"out\\a.txt", L"out\\a.txt"},
};

class LongPathFormTest : public testing::TestWithParam<LongFormCase>
{
};

TEST_P(LongPathFormTest, TurnsFullPathsIntoTheLongFormAndBack)
{
    const LongFormCase& c = GetParam();
    wchar_t longForm[100];
    ASSERT_TRUE(ToLongPathForm(c.path, longForm, 100));
    EXPECT_EQ(std::wstring(longForm), c.longForm);
    wchar_t plain[100];
    ASSERT_TRUE(FromLongPathForm(longForm, plain, 100));
    EXPECT_EQ(std::wstring(plain), c.plainForm);
}

INSTANTIATE_TEST_SUITE_P(Cases, LongPathFormTest, testing::ValuesIn(LONG_FORM_CASES), LabelName());

TEST(LongPathForm, NeverWritesPastTheBuffer)
{
    const wchar_t* path = L"C:\\abc"; // 6 units, 10 in long form
    wchar_t buffer[12];
    for (wchar_t& unit : buffer)
        unit = L'#';
    // Ten units need an eleventh for the terminator, so 10 is refused and 11 is enough.
    EXPECT_FALSE(ToLongPathForm(path, buffer, 10));
    EXPECT_EQ(buffer[0], L'\0');
    // The first unit past the stated capacity still holds its filler, so the refused call did not
    // write there.
    EXPECT_EQ(buffer[10], L'#');
    EXPECT_TRUE(ToLongPathForm(path, buffer, 11));
    EXPECT_EQ(std::wstring(buffer), L"\\\\?\\C:\\abc");
    // The share comes back as 5 units, which need 6 places with the terminator.
    EXPECT_FALSE(FromLongPathForm(L"\\\\?\\UNC\\s\\x", buffer, 5));
    EXPECT_EQ(buffer[0], L'\0');
    EXPECT_TRUE(FromLongPathForm(L"\\\\?\\UNC\\s\\x", buffer, 6));
    EXPECT_EQ(std::wstring(buffer), L"\\\\s\\x");
}

} // namespace
