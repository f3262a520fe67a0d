// See track_analysis.h. The pipeline reads like the method: the stream passes
// through the snippet keeper, then on what it kept, the band edge, the grid
// test of each codec family (counted only below the edge, where the codec
// coded anything), the verdict.
#include "track_analysis.h"

#include "frame_set.h"
#include "mp2_grid.h"
#include "mp3_grid.h"
#include "opus_grid.h"
#include "rate_change.h"
#include "transform.h"
#include "verdict.h"
#include "wav_reader.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

const double SHORTEST_SECONDS = 2; // too few frames below this for the grid tests
const int SUPPORTED_RATES[] = {32000, 44100, 48000, 88200, 96000};
const double EDGE_USED_DROP_DB = 15; // a smaller fall is no edge for the grid tests
const std::size_t READ_BLOCK = 65536;

// One step of the source format at full scale 1 (0 for float).
double Lsb(const AudioFormat& format)
{
    return format.isFloat ? 0 : std::ldexp(1.0, 1 - format.bitsPerSample);
}

// Rounding noise of the output format, per coefficient of the orthonormal
// transforms: a sample quantised to q steps has noise q / sqrt(12), so a
// coefficient the codec set to zero comes back well under 1.2 q.
double ZeroFloor(const AudioFormat& format)
{
    return format.isFloat ? 1e-7 : 1.2 * Lsb(format);
}

bool SupportedRate(int rate)
{
    for (int supported : SUPPORTED_RATES)
        if (rate == supported)
            return true;
    return false;
}

// Keeps the overall progress rising through the stages.
std::function<void(int)> Stage(const std::function<void(int)>& progress, int from, int to)
{
    return [progress, from, to](int percent) { progress(from + (to - from) * percent / 100); };
}

TrackAnalysis Described(const AudioFormat& format, long long frames)
{
    TrackAnalysis analysis;
    analysis.sampleRate = format.sampleRate;
    analysis.channels = format.channels;
    analysis.bitsPerSample = format.bitsPerSample;
    analysis.isFloat = format.isFloat;
    analysis.seconds = format.sampleRate > 0 ? static_cast<double>(frames) / format.sampleRate : 0;
    return analysis;
}

// A track at this rate is also read back at 44.1 kHz, where a codec that
// coded it before it was resampled left its grid.
const int REREAD_FROM_RATE = 48000;
const int REREAD_AT_RATE = 44100;

// What a reading back can tell apart. The rate change is exact only to
// about 1e-7 of full scale in its float sums and taps, and to about 1e-4 of
// the signal in its response: under a 24-bit or float track's own rounding
// its errors are what the tests would count, and they keep a pattern (the
// 147 phases) that a grid can find in genuine audio (a drum-kit rendering
// with a large DC offset, made 48 kHz by sox: read back at its 24-bit
// rounding, Vorbis frames passed 53 of 173). Read back, a track is counted
// at a 16-bit output's rounding at the finest.
AudioFormat ReadBackPrecision(AudioFormat format)
{
    if (format.isFloat || format.bitsPerSample > 16)
    {
        format.isFloat = false;
        format.bitsPerSample = 16;
    }
    return format;
}

// The kept snippets read back at REREAD_AT_RATE, each from its own stretch
// of the track, judged afresh; their starts are on the track's time base at
// that rate, so that the codecs' grids line up across them.
std::vector<Snippet> ReadBackSnippets(const std::vector<Snippet>& snippets)
{
    RateChange change;
    StartRateChange(&change);
    std::vector<Snippet> readBack;
    for (const Snippet& snippet : snippets)
    {
        Snippet back;
        back.start = FirstOutputFrom(snippet.start);
        back.left.resize(SNIPPET_LENGTH);
        back.right.resize(SNIPPET_LENGTH);
        if (!ReadBackStretch(change, snippet.left.data(), snippet.start, snippet.left.size(), back.start, SNIPPET_LENGTH,
                             back.left.data()) ||
            !ReadBackStretch(change, snippet.right.data(), snippet.start, snippet.right.size(), back.start, SNIPPET_LENGTH,
                             back.right.data()))
            continue;
        JudgeSnippet(&back);
        readBack.push_back(std::move(back));
    }
    return readBack;
}

// AAC's and Vorbis's MDCT hop, and the step Vorbis's grid moves by.
const int MDCT_HOP = 1024;
const int VORBIS_MOVE = 128;

// The MDCT families' grids, which a frame starting on a step shows (see
// level_steps.h), are not counted where they lie on the track's steps. The
// MP3 and MP2 tests are left as they are: on the stepped corpus items where
// they passed (blocks of 576 at 44.1 and 48 kHz) the music hid the jumps.
void MarkLevelSteps(const FrameSet& set, TrackAnalysis* analysis)
{
    analysis->levelSteps = FindLevelSteps(set);
    struct
    {
        GridResult* grid;
        int span;
    } grids[] = {{&analysis->aac, MDCT_HOP}, {&analysis->vorbis, VORBIS_MOVE}, {&analysis->opus, OPUS_FRAME}};
    for (auto& family : grids)
        family.grid->onLevelSteps = family.grid->measured && GridOnLevelSteps(analysis->levelSteps, family.grid->offset, family.span);
}

// The measures and the verdict on the snippets kept from the whole track.
TrackAnalysis AnalyseKept(const AudioFormat& format, long long frames, std::vector<Snippet> snippets,
                          const std::function<void(int)>& progress, int readings)
{
    TrackAnalysis analysis = Described(format, frames);
    analysis.readings = readings;
    if (frames == 0)
    {
        analysis.problem = "no audio";
        return analysis;
    }
    if (!SupportedRate(format.sampleRate))
    {
        analysis.problem = "sample rate not one the codecs' tests are made for";
        return analysis;
    }
    if (analysis.seconds < SHORTEST_SECONDS || snippets.empty())
    {
        analysis.problem = "too short to judge (under 2 seconds)";
        return analysis;
    }
    analysis.snippetsKept = static_cast<int>(snippets.size());
    std::vector<std::vector<float>> mono;
    for (const Snippet& snippet : snippets)
    {
        std::vector<float> mixed(snippet.left.size());
        for (std::size_t i = 0; i < mixed.size(); ++i)
            mixed[i] = 0.5f * (snippet.left[i] + snippet.right[i]);
        mono.push_back(std::move(mixed));
        analysis.snippetsUsable += snippet.usable ? 1 : 0;
    }
    analysis.edge = MeasureBandEdgeOfStretches(mono, format.sampleRate, Stage(progress, 0, 20));
    mono.clear();
    if (!analysis.edge.measured)
    {
        analysis.problem = "no audible signal";
        return analysis;
    }
    FrameSet set;
    set.sampleRate = format.sampleRate;
    set.channels = format.channels;
    set.bitsPerSample = format.bitsPerSample;
    set.isFloat = format.isFloat;
    set.lsb = Lsb(format);
    set.snippets = std::move(snippets);
    set.edgeHz = analysis.edge.dropDb >= EDGE_USED_DROP_DB ? analysis.edge.edgeHz : format.sampleRate / 2.0;
    set.snippetLength = static_cast<int>(set.snippets.front().left.size());
    double floor = ZeroFloor(format);
    progress(20);
    analysis.mp3 = MeasureMp3Grid(set, floor);
    progress(40);
    analysis.mp2 = MeasureMp2Grid(set, set.lsb);
    progress(55);
    GridFamily aacKbd = {"AAC", KbdWindow(MDCT_HOP, 4), 0, {}, MDCT_ZERO_SHARE};
    GridFamily aacSine = {"AAC", SineWindow(MDCT_HOP), 0, {}, MDCT_ZERO_SHARE};
    GridResult kbd = MeasureGrid(set, aacKbd, floor);
    progress(70);
    GridResult sine = MeasureGrid(set, aacSine, floor);
    analysis.aac = sine.framesPassed > kbd.framesPassed ? sine : kbd;
    progress(80);
    // libvorbis codes 44.1 and 48 kHz in blocks of 2048 and 256 samples: a
    // run of k short blocks moves the long blocks' grid by 128 k samples.
    GridFamily vorbis = {"Vorbis", VorbisWindow(MDCT_HOP), VORBIS_MOVE, {}, MDCT_ZERO_SHARE};
    analysis.vorbis = MeasureGrid(set, vorbis, floor);
    progress(90);
    analysis.opus = MeasureOpusGrid(set, floor);
    MarkLevelSteps(set, &analysis);
    progress(100);

    Judgement judgement = JudgeSource(analysis.edge, {analysis.mp3, analysis.mp2, analysis.aac, analysis.vorbis, analysis.opus},
                                      format.sampleRate, readings);
    analysis.kind = judgement.lossy ? SOURCE_LOSSY : SOURCE_CDDA;
    if (!judgement.judged)
    {
        // Every stretch was an onset, a fade, clipped or silent, or the band
        // too narrow for the tests: nothing to judge on.
        analysis.kind = SOURCE_UNQUALIFIED;
        analysis.problem = "too few frames fit for any codec's grid test";
    }
    analysis.probability = judgement.probability;
    analysis.family = judgement.family;
    analysis.bandLimited = judgement.bandLimited;
    if (analysis.family == "MP3")
    {
        if (format.channels == 2)
            analysis.mp3Bits = CountMp3Bits(set, analysis.mp3.offset, floor);
        BitrateEstimate fromLines = EstimateMp3BitrateFromBits(analysis.mp3Bits, format.sampleRate);
        BitrateEstimate fromEdge = EstimateMp3Bitrate(analysis.edge, format.sampleRate, format.channels);
        analysis.bitrateFromLines = TakesMp3Lines(fromLines, fromEdge, IsSteadyWall(analysis.edge));
        analysis.bitrate = analysis.bitrateFromLines ? fromLines : fromEdge;
    }
    if (analysis.family == "MP2")
    {
        analysis.mp2Bitrate = EstimateMp2Bitrate(set, analysis.mp2.offset, set.lsb);
        analysis.bitrate.found = analysis.mp2Bitrate.found;
        analysis.bitrate.lowKbps = analysis.mp2Bitrate.lowKbps;
        analysis.bitrate.highKbps = analysis.mp2Bitrate.highKbps;
    }
    return analysis;
}

} // namespace

// Only the snippet keeper's slots are held: a fixed amount, whatever the
// track's length. A track read back at REREAD_AT_RATE keeps snippets long
// enough for a snippet's worth at that rate, and only they are read back:
// reading back the whole stream took about a tenth of the analysis.
struct TrackAnalyser
{
    AudioFormat format;
    SnippetKeeper keeper;
    bool reread = false;
};

void TrackAnalyserDeleter::operator()(TrackAnalyser* analyser) const
{
    delete analyser;
}

TrackAnalyserHandle StartTrackAnalysis(const AudioFormat& format, long long expectedFrames)
{
    TrackAnalyserHandle analyser(new TrackAnalyser);
    analyser->format = format;
    analyser->reread = format.sampleRate == REREAD_FROM_RATE && format.channels > 0;
    int length = analyser->reread ? static_cast<int>(InputSpanOf(SNIPPET_LENGTH)) : SNIPPET_LENGTH;
    StartKeeping(&analyser->keeper, format.channels, expectedFrames, length);
    return analyser;
}

void FeedTrackAudio(TrackAnalyser* analyser, const float* interleaved, std::size_t frames)
{
    KeepFrom(&analyser->keeper, interleaved, frames);
}

namespace {

double LargestExcess(const TrackAnalysis& analysis)
{
    double largest = 0;
    for (const GridResult* grid : {&analysis.mp3, &analysis.mp2, &analysis.aac, &analysis.vorbis, &analysis.opus})
        largest = std::max(largest, PassedExcess(*grid));
    return largest;
}

// The reading read back at 44.1 kHz replaces the track's own where it finds
// a codec the track's own does not, or finds one further above chance (the
// per cent, capped at 99, cannot tell two sure readings apart).
bool RereadWins(const TrackAnalysis& own, const TrackAnalysis& reread)
{
    if (reread.kind != SOURCE_LOSSY)
        return false;
    return own.kind != SOURCE_LOSSY || LargestExcess(reread) > LargestExcess(own);
}

} // namespace

TrackAnalysis FinishTrackAnalysis(TrackAnalyser* analyser, const std::function<void(int)>& progress)
{
    progress(0);
    long long frames = analyser->keeper.framesSeen;
    if (!analyser->reread)
        return AnalyseKept(analyser->format, frames, FinishKeeping(&analyser->keeper), progress, 1);
    std::vector<Snippet> snippets = FinishKeeping(&analyser->keeper);
    std::vector<Snippet> readBack = ReadBackSnippets(snippets);
    TrackAnalysis own = AnalyseKept(analyser->format, frames, std::move(snippets), Stage(progress, 0, 50), 2);
    AudioFormat format = ReadBackPrecision(analyser->format);
    format.sampleRate = REREAD_AT_RATE;
    long long readBackFrames = frames * RATE_CHANGE_UP / RATE_CHANGE_DOWN;
    TrackAnalysis reread = AnalyseKept(format, readBackFrames, std::move(readBack), Stage(progress, 50, 100), 2);
    // A track refused before its measures is refused at any rate; one with
    // too little to test at its own rate may still show a codec read back.
    if (!own.edge.measured || !RereadWins(own, reread))
        return own;
    // The track is still described as it is; its measures are the reading's.
    reread.sampleRate = own.sampleRate;
    reread.bitsPerSample = own.bitsPerSample;
    reread.isFloat = own.isFloat;
    reread.seconds = own.seconds;
    reread.readAtRate = REREAD_AT_RATE;
    return reread;
}

TrackAnalysis AnalyseWavFile(const std::function<long(unsigned char* bytes, std::size_t size)>& read,
                             const std::function<void(int)>& progress)
{
    progress(0);
    WavStream stream;
    TrackAnalyserHandle analyser;
    std::function<void(int)> reading = Stage(progress, 0, 60);
    long long expected = 0;
    WavSink sink = [&](const float* interleaved, std::size_t frames) {
        if (!analyser)
        {
            AudioFormat format;
            format.sampleRate = stream.sampleRate;
            format.channels = stream.channels;
            format.bitsPerSample = stream.bitsPerSample;
            format.isFloat = stream.isFloat;
            expected = static_cast<long long>(stream.dataBytes / static_cast<unsigned long long>(stream.blockAlign));
            analyser = StartTrackAnalysis(format, expected);
        }
        FeedTrackAudio(analyser.get(), interleaved, frames);
        if (expected > 0)
            reading(static_cast<int>(100 * std::min(1.0, static_cast<double>(stream.framesRead) / static_cast<double>(expected))));
    };
    std::vector<unsigned char> block(READ_BLOCK);
    TrackAnalysis analysis;
    for (;;)
    {
        long got = read(block.data(), block.size());
        if (got < 0)
        {
            analysis.problem = "the file cannot be read";
            return analysis;
        }
        if (got == 0 || !PushWavBytes(&stream, block.data(), static_cast<std::size_t>(got), sink) || stream.state == WAV_DONE)
            break;
    }
    if (!EndWavStream(&stream, &analysis.problem))
        return analysis;
    return FinishTrackAnalysis(analyser.get(), Stage(progress, 60, 100));
}

TrackAnalysis AnalyseTrack(const unsigned char* bytes, std::size_t size, const std::function<void(int)>& progress)
{
    std::size_t at = 0;
    return AnalyseWavFile(
        [bytes, size, &at](unsigned char* into, std::size_t wanted) {
            std::size_t count = std::min(wanted, size - at);
            std::copy(bytes + at, bytes + at + count, into);
            at += count;
            return static_cast<long>(count);
        },
        progress);
}

namespace {

// The rate the measures were made at.
int MeasuredRate(const TrackAnalysis& analysis)
{
    return analysis.readAtRate > 0 ? analysis.readAtRate : analysis.sampleRate;
}

// The MP3 bitrate and which reading it came from.
std::string Mp3BitrateLine(const TrackAnalysis& analysis)
{
    char line[200];
    if (analysis.bitrateFromLines)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: %s (the quantised lines take about %.0f bits a granule, read on %d granules; CBR or VBR alike)\n",
                      BitrateText(analysis.bitrate).c_str(), analysis.mp3Bits.bitsPerGranule, analysis.mp3Bits.granules);
    else if (analysis.bitrate.found)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: %s (the band edge is where LAME low-passes for it, CBR or VBR alike)\n",
                      BitrateText(analysis.bitrate).c_str());
    else
        std::snprintf(line, sizeof line, "Bitrate estimate: none (the band edge is not where LAME low-passes)\n");
    return line;
}

// What an MP2's frames spend, and on how many it was counted.
std::string Mp2BitrateLine(const Mp2Bitrate& estimate)
{
    char line[300];
    if (estimate.found && estimate.leastOnly)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: at least %d kbps (a tenth of the frames spend at least %.0f kbps, counted on %d of %d frames"
                      " whose finest quantisers lie under the output's rounding)\n",
                      estimate.kbps, estimate.countedKbps, estimate.framesCounted, estimate.framesSeen);
    else if (estimate.found && estimate.variable == 1)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: %d kbps on average, variable: frames of %d to %d kbps"
                      " (the frames' allocations spend %.0f kbps, counted on %d of %d frames)\n",
                      estimate.kbps, estimate.lowKbps, estimate.highKbps, estimate.countedKbps, estimate.framesCounted,
                      estimate.framesSeen);
    else if (estimate.found)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: %d kbps%s (the frames' allocations spend %.0f kbps, counted on %d of %d frames)\n",
                      estimate.kbps, estimate.variable == 0 ? ", constant" : "", estimate.countedKbps, estimate.framesCounted,
                      estimate.framesSeen);
    else if (estimate.framesCounted > 0 && estimate.leastOnly)
        std::snprintf(line, sizeof line,
                      "Bitrate estimate: none (the frames spend at least %.0f kbps, and their finest quantisers lie under the output's rounding)\n",
                      estimate.countedKbps);
    else if (estimate.framesCounted > 0)
        std::snprintf(line, sizeof line, "Bitrate estimate: none (the frames spend %.0f kbps: under 56 kbps per channel Layer II takes other tables)\n",
                      estimate.countedKbps);
    else
        std::snprintf(line, sizeof line, "Bitrate estimate: none (no frame's allocation could be read whole)\n");
    return line;
}

// `share` names what is counted: near-zero coefficients, lines that are zero
// or in a band on the quantiser's lattice, or parts on a lattice.
std::string GridLine(const char* what, const char* share, const GridResult& grid)
{
    char line[300];
    if (!grid.measured)
        std::snprintf(line, sizeof line, "Grid score %s: not measured (too little band or too few frames)\n", what);
    else
        std::snprintf(line, sizeof line,
                      "Grid score %s: %.1f (%s share %.1f%% at alignment %d, %.1f%% elsewhere; "
                      "%d of %d frames pass%s)\n",
                      what, grid.score, share, 100 * grid.zeroShare, grid.offset, 100 * grid.referenceShare, grid.framesPassed,
                      grid.framesTested, grid.onLevelSteps ? "; on the level steps, not counted" : "");
    return line;
}

// Why the track is not judged, and the contract's phrase for it.
std::string RefusalLines(const std::string& problem)
{
    return "Reason: " + problem + "\nCould not qualify the source of this track\n";
}

} // namespace

std::string FormatReport(const std::string& shownPath, const TrackAnalysis& analysis)
{
    std::string report = "TrellvaneA " TRELLVANE_VERSION " - lossy history analyser\n";
    report += "Processing file: [" + shownPath + "]\n";
    char line[300];
    if (analysis.sampleRate > 0)
    {
        std::snprintf(line, sizeof line, "Format: %d Hz, %d channel(s), %d-bit %s, %.1f s\n", analysis.sampleRate,
                      analysis.channels, analysis.bitsPerSample, analysis.isFloat ? "float" : "integer", analysis.seconds);
        report += line;
    }
    // A track refused before its measures gives only the reason; one measured
    // on too little gives its measures too (the reason closes the report).
    if (!analysis.problem.empty() && !analysis.edge.measured)
        return report + RefusalLines(analysis.problem);
    const BandEdge& edge = analysis.edge;
    if (analysis.readAtRate > 0)
    {
        std::snprintf(line, sizeof line,
                      "Read back at %d Hz: the codec's frame grid lies at that rate (the track was resampled from it)\n",
                      analysis.readAtRate);
        report += line;
    }
    if (edge.edgeHz >= MeasuredRate(analysis) / 2.0)
        std::snprintf(line, sizeof line, "Band edge: none found, content reaches the top of the band\n");
    else
        std::snprintf(line, sizeof line,
                      "Band edge: %.0f Hz (falls %.1f dB, steady in %.0f%% of loud frames, %.1f dB above it)\n",
                      edge.edgeHz, edge.dropDb, 100 * edge.steadyShare, edge.floorDb);
    report += line;
    std::snprintf(line, sizeof line, "Top band switching: %.1f%% of granule steps\n", 100 * edge.switchingRate);
    report += line;
    if (analysis.snippetsKept > 0)
    {
        std::snprintf(line, sizeof line, "Frames looked at: %d stretches from all over the track, %d fit for the grid tests\n",
                      analysis.snippetsKept, analysis.snippetsUsable);
        report += line;
    }
    if (analysis.levelSteps.block > 0)
    {
        std::snprintf(line, sizeof line,
                      "Level steps: every %d samples from sample %d (the gain changed per block, %d of %d stretches agree)\n",
                      analysis.levelSteps.block, analysis.levelSteps.phase, analysis.levelSteps.agreeing,
                      analysis.levelSteps.voting);
        report += line;
    }
    report += GridLine("MP3 (hybrid filterbank, granule 576)", "zero or on-lattice", analysis.mp3);
    report += GridLine("MP2 (polyphase filterbank, parts of 384)", "on-lattice", analysis.mp2);
    report += GridLine("AAC (MDCT 1024, KBD and sine windows)", "near-zero", analysis.aac);
    report += GridLine("Vorbis (MDCT 1024, Vorbis window)", "near-zero", analysis.vorbis);
    if (MeasuredRate(analysis) == OPUS_RATE)
        report += GridLine("Opus (CELT MDCT 960, low-overlap window)", "near-zero", analysis.opus);
    else
        report += "Grid score Opus (CELT MDCT 960, low-overlap window): not measured (Opus decodes at 48000 Hz only)\n";
    if (analysis.bandLimited)
    {
        std::snprintf(line, sizeof line, "Band-limited at %.0f Hz, no codec grid found\n", edge.edgeHz);
        report += line;
    }
    report += "Believed codec family: " + analysis.family + "\n";
    if (!analysis.problem.empty())
        return report + RefusalLines(analysis.problem);
    if (analysis.family == "MP3")
        report += Mp3BitrateLine(analysis);
    if (analysis.family == "MP2")
        report += Mp2BitrateLine(analysis.mp2Bitrate);
    std::snprintf(line, sizeof line, "This track looks like %s with probability %d%%\n",
                  analysis.kind == SOURCE_LOSSY ? "MPEG" : "CDDA", analysis.probability);
    report += line;
    return report;
}

std::string FormatEvidence(const TrackAnalysis& analysis)
{
    char line[300];
    // New fields go at the end: tools/accuracy.sh reads them by position.
    // Frames passed are those the verdict counts: none on the level steps.
    std::snprintf(line, sizeof line, "Evidence: MP3 %d %d AAC %d %d Vorbis %d %d wall %.4f MP2 %d %d readings %d Opus %d %d\n",
                  analysis.mp3.framesTested,
                  CountedPasses(analysis.mp3), analysis.aac.framesTested, CountedPasses(analysis.aac),
                  analysis.vorbis.framesTested, CountedPasses(analysis.vorbis),
                  WallEvidence(analysis.edge, MeasuredRate(analysis)), analysis.mp2.framesTested, CountedPasses(analysis.mp2), analysis.readings,
                  analysis.opus.framesTested, CountedPasses(analysis.opus));
    return line;
}
