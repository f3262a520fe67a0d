// Paths as text: valid UTF-8 stays as it is; anything else is escaped so that
// the escaping can be undone, never dropped.
#include "library_walk.h"
#include "path_text.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct PathCase
{
    const char* label;
    std::string path;
    std::string shown;
    bool escaped;
};

TEST(ShownPath, EscapesOnlyWhatIsNotValidText)
{
    const PathCase cases[] = {
        {"plain", "Music/a.flac", "Music/a.flac", false},
        {"UTF-8 accents and CJK", "caf\xC3\xA9/\xE6\x97\xA5.flac", "caf\xC3\xA9/\xE6\x97\xA5.flac", false},
        {"four-byte sequence", "\xF0\x9F\x8E\xB5.wav", "\xF0\x9F\x8E\xB5.wav", false},
        {"backslash in a valid name", "a\\x41.flac", "a\\x41.flac", false},
        {"Latin-1 byte", "caf\xE9.flac", "caf\\xE9.flac", true},
        {"backslash doubled once escaping", "a\\b\xFF", "a\\\\b\\xFF", true},
        {"overlong slash", "a\xC0\xAF" "b", "a\\xC0\\xAFb", true},
        {"surrogate half", "\xED\xA0\x80", "\\xED\\xA0\\x80", true},
        {"cut sequence at the end", "ab\xE6\x97", "ab\\xE6\\x97", true},
        {"line feed in a name", "two\nlines.flac", "two\\x0Alines.flac", true},
    };
    for (const PathCase& c : cases)
    {
        bool escaped = !c.escaped;
        EXPECT_EQ(c.shown, ShownPath(c.path, &escaped)) << c.label;
        EXPECT_EQ(c.escaped, escaped) << c.label;
    }
}

TEST(HasAudioExtension, KnowsLibraryFilesByName)
{
    const struct
    {
        const char* name;
        bool audio;
    } cases[] = {{"a.flac", true}, {"A.FLAC", true}, {"b.m4a", true}, {"c.wv", true}, {"d.Opus", true},
                 {"cover.jpg", false}, {"album.cue", false}, {"rip.log", false}, {"flac", false},
                 {".flac", false}, {"dir.flac/readme", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.audio, HasAudioExtension(c.name)) << c.name;
}

} // namespace
