// The grid test: a lossy codec quantises its transform's coefficients, and many
// of them to exactly zero. Re-analysed with the same transform at the
// encoder's frame alignment, the decoded audio gives those zeros back (up to
// the output's rounding noise); at any other alignment, and for audio that
// never went through the codec, no alignment is special.
//
// The evidence is counted frame by frame over the whole track: the alignment
// is found on a few snippets that suit it (the most upper-band energy; for
// the MDCT families each snippet's vote weighs the same), then every usable
// snippet's frames (the MDCT families count two one after another as one)
// are tested at that alignment (a searched snippet at the one the other
// searched snippets find) against the same frames at
// reference alignments, which measure the zeros that the sample format's
// rounding and the music itself leave at alignments that are not the
// codec's. A frame passes when it has more zeros at the alignment than at
// every reference. For audio that never met the codec the alignment found on
// other snippets is no different from the references, so a frame passes by
// chance at most once in its references + 1 (ties count against it); the
// kept snippets lie apart all over the track, so the count of passing frames
// is judged against that chance (see verdict.cpp). Stereo frames are counted
// as left and right and as mid and side (the codecs' transforms are linear,
// so either pair is what the encoder quantised), whichever of the two pairs
// has more zeros, at every alignment alike. A family whose grid moves (see
// GridFamily) is read at every move of the alignment and of each reference
// alike, so that the chance stays the same. Window-free.
#pragma once

#include "frame_set.h"

#include <string>
#include <vector>

// The snippets every family searches its alignment on, best first (see
// SplitSnippets); a GridFamily may take more.
const std::size_t GRID_SEARCHED = 8;
const std::size_t GRID_SEARCHED_SHARE = 8;

struct GridFamily
{
    std::string name;          // for the report: "MP3", "AAC", ...
    std::vector<float> window; // 2N values; the hop (frame length) is N
    // 0: the frames lie on one grid for the whole track. Otherwise the grid
    // may move by any multiple of this many samples from one stretch of the
    // track to the next (Vorbis: each short block between long ones moves the
    // long blocks by a short block's hop), so each frame is read at the
    // alignment and at every move of it and counts where it has most zeros.
    std::size_t moveStep = 0;
    // Empty, or one value per coefficient that it is multiplied by before it
    // is counted: where the family's decoder shaped the rounding noise of
    // what is read (Opus's de-emphasis, undone before the transform), so
    // that one floor holds for every coefficient.
    std::vector<float> binWeight;
    // A coefficient counts as zero under this share of the floor given.
    double floorShare = 1;
    // The alignment is searched on GRID_SEARCHED snippets, or on up to this
    // many where the track has GRID_SEARCHED_SHARE times as many usable: for
    // a family whose frames keep few zeros at high bitrates, so that a few
    // snippets can miss its grid.
    std::size_t searchedMost = GRID_SEARCHED;
};

// The share of the floor (1.2 steps of the output's rounding, about four of
// its deviations) under which the MDCT families of 1024, AAC and Vorbis,
// count a coefficient as zero: about 1.25 deviations. A codec's zero comes
// back as the rounding alone, mostly within that; the near-zero values that
// a genuine track's level stepping per block spares at an alignment spread
// over all the values under the full floor (see codec_grid.cpp). Both
// families take it, since where both are found their grid scores on the
// same coefficients name the codec; Opus takes it too (opus_grid.cpp), and
// the MP3 test counts its lines the same way (mp3_grid.cpp). Set on four of the corpus's sources
// (fgm, spi, sox, fp): the block-stepped items' largest Vorbis excess fell
// from 14.1 to 6.7 and the next from 3.9 to 2.3; 404 of 437 Vorbis items
// were caught (399 at the full floor, 405 before the moving grid's margin
// and references); AAC caught the same, and every AAC and Vorbis item
// caught was named right (3 AAC items were named Vorbis with Vorbis alone
// at this share).
const double MDCT_ZERO_SHARE = 0.3;

const int GRID_REFERENCES = 8;
const double GRID_CHANCE = 1.0 / (GRID_REFERENCES + 1);

struct GridResult
{
    bool measured = false;
    int offset = 0;            // the alignment found: track sample index modulo N (or the move step)
    double zeroShare = 0;      // near-zero share there, over the tested frames
    double referenceShare = 0; // near-zero share at the reference alignments
    double score = 0;          // excess of the pooled share, in its standard deviations
    int framesTested = 0;
    int framesPassed = 0;
    double chance = GRID_CHANCE; // that a frame passes by chance: 1 / (its references + 1)
    // The alignment lies on the track's level steps (see level_steps.h): its
    // frames are reported but not counted for the verdict.
    bool onLevelSteps = false;
};

// The zeros of one tested frame at the alignment and at each reference
// alignment: GRID_REFERENCES of them, or for the two families on the
// polyphase filterbank FILTERBANK_REFERENCES. MP3 reads every place in its
// granule that can be one (mp3_grid.cpp); MP2 as many, since it shares the
// filterbank with MP3, and where both pass nearly every frame the family
// that passes more must have the larger excess (mp2_grid.cpp).
const int FILTERBANK_REFERENCES = 15;
const int GRID_REFERENCES_MOST = FILTERBANK_REFERENCES;
struct FrameCount
{
    long atGrid = 0;
    long reference[GRID_REFERENCES_MOST] = {};
    int references = GRID_REFERENCES;
    long counted = 0; // coefficients looked at, per alignment
    // How far the count at the alignment must stand above each reference's,
    // in square roots of the reference's count (0: by any amount).
    double margin = 0;
};

// Zeros among `count` coefficients of each channel (under `floor`), as left
// and right or as mid and side, whichever has more. `right` null: mono.
long CountZeros(const float* left, const float* right, std::size_t count, double floor);
bool FramePasses(const FrameCount& frame);
// A test may count every REFERENCE_SAMPLING-th tested frame (the first, the
// ninth, ...) at every reference, whatever it gives at the alignment, and the
// rest at the references only while the frame can still pass: which frames
// pass is the same, and most of the work on audio that never met the codec
// is spared. The share elsewhere is then measured on the fully counted ones.
const std::size_t REFERENCE_SAMPLING = 8;
bool CountsEveryReference(std::size_t testedIndex);
// The result's shares, score and frame counts from the tested frames; the
// share elsewhere from every `sampling`-th frame (1: from all of them).
void SumUpFrames(const std::vector<FrameCount>& frames, std::size_t sampling, GridResult* result);
// The usable snippets: the `searched` best first, then the others.
void SplitSnippets(const FrameSet& set, std::size_t searched, std::vector<const Snippet*>* search,
                   std::vector<const Snippet*>* test);

// The search's votes, each searched snippet's at every alignment and their
// sum. Every usable snippet is tested: a searched one at the alignment the
// other searched snippets find (its own votes left out), the rest at the
// one all of them find, so that no frame is judged at an alignment its own
// audio helped to choose, and a track with few usable snippets (sparse
// music, short tracks) loses none of them to the search. On four of the
// corpus's sources (fgm, spi, sox, fp; 537 genuine and 3,496 lossy items,
// the threshold from a Gumbel fit of the genuine items alone): 3,475 lossy
// items caught against 3,471, 36 under twice the threshold against 47 and
// 106 under three times it against 128, while the threshold rose from 5.68
// to 5.99 (the genuine items' spread from 0.79 to 0.83). For MP3 alone:
// 3,472, 46 and 123.
struct AlignmentVotes
{
    std::vector<double> total;
    std::vector<std::vector<double>> bySnippet; // in the order of the searched snippets
};
void StartVotes(AlignmentVotes* votes, std::size_t alignments);
void AddVotes(AlignmentVotes* votes, const std::vector<double>& snippetVotes);
// The alignment with most votes, the first of equals; of every searched
// snippet's but `leftOut`'s (an index among them), or of all.
const std::size_t NONE_LEFT_OUT = static_cast<std::size_t>(-1);
std::size_t BestAlignment(const AlignmentVotes& votes, std::size_t leftOut = NONE_LEFT_OUT);
struct TestedSnippet
{
    const Snippet* snippet = nullptr;
    std::size_t alignment = 0;
};
// The searched snippets, each at the alignment of the others' votes, then
// the rest at the alignment of all the votes.
std::vector<TestedSnippet> SnippetsToTest(const AlignmentVotes& votes, const std::vector<const Snippet*>& search,
                                          const std::vector<const Snippet*>& test);

// `absoluteFloor` is the level under which a coefficient is taken for zero;
// only bins below the set's edge are counted.
GridResult MeasureGrid(const FrameSet& set, const GridFamily& family, double absoluteFloor);
