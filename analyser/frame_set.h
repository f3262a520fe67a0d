// What the whole-track pass keeps for the codec tests, and what each test
// gives back. A track may be an hour long, so its audio is never kept whole:
// while it streams past, short stretches (snippets) are kept from all over the
// track, chosen where a codec's frames can be read cleanly (no onset, no
// clipping, no silence). Each codec family's test then finds its
// frame grid on those snippets and judges frame by frame. Window-free.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// One kept stretch of the track, both channels, full scale -1 .. 1. A mono
// track has `right` equal to `left`. Every snippet of a set has the same
// length (FrameSet::snippetLength), long enough for any family's frame at any
// alignment with its window and the polyphase filter's reach.
struct Snippet
{
    long long start = 0; // index in the track of the snippet's first sample
    // Fit for the codec tests: steady or smoothly decaying (no onset or
    // cut within it), not clipped, not silent. Unfit snippets are kept only
    // where a stretch of the track has nothing better, for the band edge.
    bool usable = false;
    double rank = 0;  // energy of the first difference: a weight towards the upper band
    double level = 0; // root mean square of the mid signal
    std::vector<float> left;
    std::vector<float> right;
};

struct FrameSet
{
    int sampleRate = 0;
    int channels = 0;       // of the track (snippets always carry two)
    int bitsPerSample = 0;  // of the source format
    bool isFloat = false;
    double lsb = 0;         // one step of the source format at full scale 1 (0 for float)
    double edgeHz = 0;      // the band edge, or half the sample rate when there is none
    int snippetLength = 0;
    std::vector<Snippet> snippets; // in track order
};

// Chooses the snippets while the track streams past: the track is cut into
// at most SNIPPET_SLOTS equal stretches, and each keeps one fit candidate
// seen in it, drawn by lot, or an unfit one where it has none. Candidates
// follow one another with a gap drawn by lot (0 .. SNIPPET_GAP - 1 samples),
// so that where a frame lies in its snippet says nothing about its alignment
// in the track: fit snippets have their changes outside them, so the frame
// farthest from a snippet's ends is the cleanest, and with snippets on a
// fixed grid that made one alignment of the track special in any audio.
// When the track's length is not known beforehand, the stretches start
// short and are merged in pairs, keeping one snippet of each pair by the same rule, whenever there
// are more than the slots allow. Memory is bounded by the slots alone.
const int SNIPPET_SLOTS = 240;
const int SNIPPET_LENGTH = 4096;
const int SNIPPET_GAP = 1024;

struct SnippetKeeper
{
    int channels = 0;
    int length = SNIPPET_LENGTH; // of each snippet kept
    long long slotLength = 0; // in samples, a multiple of `length`
    long long framesSeen = 0;
    long long skip = 0;       // samples still to pass before the next candidate starts
    std::vector<Snippet> slots; // slots[i] covers [i, i + 1) * slotLength; empty `left` = none yet
    Snippet candidate;          // filling up
};

// `length`: of each snippet, SNIPPET_LENGTH unless the snippets are to be
// read back at another rate and must reach further.
void StartKeeping(SnippetKeeper* keeper, int channels, long long expectedFrames, int length);
void KeepFrom(SnippetKeeper* keeper, const float* interleaved, std::size_t frames);
// The kept snippets, in track order; the keeper is left empty.
std::vector<Snippet> FinishKeeping(SnippetKeeper* keeper);
// Sets `usable` and `rank` as the keeper does: for a snippet made otherwise
// (read back at another rate).
void JudgeSnippet(Snippet* snippet);

// One codec family's evidence. `score` is the family's statistic at the best
// alignment it tried (the maximum over all alignments): what audio that never
// met the codec gives is its null, measured and fitted on genuine audio; the
// verdict's threshold for the family sits far in that null's tail.
struct FamilyEvidence
{
    std::string family;     // "MP3", "MP2", "AAC", "Vorbis", "Opus"
    bool measured = false;  // false: too little usable audio or band for this test
    int alignment = 0;      // the frame grid found: track sample index modulo the frame length
    int framesTested = 0;
    int framesPassed = 0;
    double score = 0;
    int bitrateKbps = 0;    // estimated, 0 when unknown (MP3, MP2)
    int variableBitrate = -1; // -1 unknown, 0 constant, 1 variable
    std::string detail;     // a short phrase for the report: what was found
};
