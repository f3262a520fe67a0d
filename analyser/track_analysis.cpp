// See track_analysis.h. The pipeline reads like the method: samples, band
// edge, the grid test of each codec family (counted only below the edge, where
// the codec coded anything), the verdict.
#include "track_analysis.h"

#include "mp3_grid.h"
#include "transform.h"
#include "verdict.h"
#include "wav_reader.h"

#include <cmath>
#include <cstdio>

namespace {

const double SHORTEST_SECONDS = 2;   // too few frames below this for the grid tests
const double SUPPORTED_RATES[] = {32000, 44100, 48000, 88200, 96000};
const double EDGE_USED_DROP_DB = 15; // a smaller fall is no edge for the grid tests
// MP3 coefficients under this share of the granule's RMS count as zero too;
// the rounding floor alone does the work for the exact MDCT codecs.
const double MP3_RELATIVE_FLOOR = 0.0;
// Rounding noise of the output format, per coefficient of the orthonormal
// transforms: a sample quantised to q steps has noise q / sqrt(12); zero is
// taken as under about 1.2 q for the mixed-down signal.
double RoundingFloor(const WavAudio& audio)
{
    if (audio.isFloat)
        return 1e-7;
    return 1.2 * std::ldexp(1.0, 1 - audio.bitsPerSample);
}

bool SupportedRate(int rate)
{
    for (double supported : SUPPORTED_RATES)
        if (rate == static_cast<int>(supported))
            return true;
    return false;
}

// Keeps the overall progress rising through the stages.
std::function<void(int)> Stage(const std::function<void(int)>& progress, int from, int to)
{
    return [progress, from, to](int percent) { progress(from + (to - from) * percent / 100); };
}

// The measures and the verdict for a whole track mixed to one channel.
TrackAnalysis AnalyseMono(const WavAudio& audio, const std::function<void(int)>& progress)
{
    TrackAnalysis analysis;
    analysis.sampleRate = audio.sampleRate;
    analysis.channels = audio.channels;
    analysis.bitsPerSample = audio.bitsPerSample;
    analysis.isFloat = audio.isFloat;
    analysis.seconds = static_cast<double>(audio.mono.size()) / audio.sampleRate;
    if (!SupportedRate(audio.sampleRate))
    {
        analysis.problem = "sample rate not one the codecs' tests are made for";
        return analysis;
    }
    if (analysis.seconds < SHORTEST_SECONDS)
    {
        analysis.problem = "too short to judge (under 2 seconds)";
        return analysis;
    }
    analysis.edge = MeasureBandEdge(audio.mono, audio.sampleRate, Stage(progress, 0, 30));
    if (!analysis.edge.measured)
    {
        analysis.problem = "no audible signal";
        return analysis;
    }
    double nyquist = audio.sampleRate / 2.0;
    double edge = analysis.edge.dropDb >= EDGE_USED_DROP_DB ? analysis.edge.edgeHz : nyquist;
    double floor = RoundingFloor(audio);
    progress(30);
    analysis.mp3 = MeasureMp3Grid(audio.mono, audio.sampleRate, edge, MP3_RELATIVE_FLOOR, floor);
    progress(45);
    GridFamily aacKbd = {"AAC", KbdWindow(1024, 4), 0};
    GridFamily aacSine = {"AAC", SineWindow(1024), 0};
    GridResult kbd = MeasureGrid(audio.mono, audio.sampleRate, aacKbd, edge, floor);
    progress(65);
    GridResult sine = MeasureGrid(audio.mono, audio.sampleRate, aacSine, edge, floor);
    analysis.aac = sine.score > kbd.score ? sine : kbd;
    progress(85);
    GridFamily vorbis = {"Vorbis", VorbisWindow(1024), 0};
    analysis.vorbis = MeasureGrid(audio.mono, audio.sampleRate, vorbis, edge, floor);
    progress(100);

    Judgement judgement = JudgeSource(analysis.edge, analysis.mp3, analysis.aac, analysis.vorbis, audio.sampleRate);
    analysis.kind = judgement.lossy ? SOURCE_LOSSY : SOURCE_CDDA;
    analysis.probability = judgement.probability;
    analysis.family = judgement.family;
    return analysis;
}

} // namespace

// For now the stream is gathered whole, mixed to one channel, and measured at
// the end.
struct TrackAnalyser
{
    WavAudio audio;
};

void TrackAnalyserDeleter::operator()(TrackAnalyser* analyser) const
{
    delete analyser;
}

TrackAnalyserHandle StartTrackAnalysis(const AudioFormat& format, long long expectedFrames)
{
    TrackAnalyserHandle analyser(new TrackAnalyser);
    analyser->audio.sampleRate = format.sampleRate;
    analyser->audio.channels = format.channels;
    analyser->audio.bitsPerSample = format.bitsPerSample;
    analyser->audio.isFloat = format.isFloat;
    if (expectedFrames > 0)
        analyser->audio.mono.reserve(static_cast<std::size_t>(expectedFrames));
    return analyser;
}

void FeedTrackAudio(TrackAnalyser* analyser, const float* interleaved, std::size_t frames)
{
    int channels = analyser->audio.channels;
    if (channels < 1)
        return;
    float scale = 1.0f / static_cast<float>(channels);
    for (std::size_t frame = 0; frame < frames; ++frame)
    {
        float sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += interleaved[frame * static_cast<std::size_t>(channels) + static_cast<std::size_t>(channel)];
        analyser->audio.mono.push_back(sum * scale);
    }
}

TrackAnalysis FinishTrackAnalysis(TrackAnalyser* analyser, const std::function<void(int)>& progress)
{
    progress(0);
    if (analyser->audio.mono.empty())
    {
        TrackAnalysis analysis;
        analysis.sampleRate = analyser->audio.sampleRate;
        analysis.channels = analyser->audio.channels;
        analysis.bitsPerSample = analyser->audio.bitsPerSample;
        analysis.isFloat = analyser->audio.isFloat;
        analysis.problem = "no audio";
        return analysis;
    }
    return AnalyseMono(analyser->audio, progress);
}

TrackAnalysis AnalyseTrack(const unsigned char* bytes, std::size_t size, const std::function<void(int)>& progress)
{
    TrackAnalysis analysis;
    WavAudio audio;
    progress(0);
    if (!ReadWavAudio(bytes, size, &audio, &analysis.problem))
        return analysis;
    return AnalyseMono(audio, progress);
}

namespace {

std::string GridLine(const char* what, const GridResult& grid)
{
    char line[200];
    if (!grid.measured)
        std::snprintf(line, sizeof line, "Grid score %s: not measured (too little band or too few frames)\n", what);
    else
        std::snprintf(line, sizeof line, "Grid score %s: %.1f (near-zero share %.1f%% at alignment %d, %.1f%% elsewhere)\n",
                      what, grid.score, 100 * grid.zeroShare, grid.offset, 100 * grid.referenceShare);
    return line;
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
    if (!analysis.problem.empty())
    {
        report += "Reason: " + analysis.problem + "\n";
        report += "Could not qualify the source of this track\n";
        return report;
    }
    const BandEdge& edge = analysis.edge;
    if (edge.edgeHz >= analysis.sampleRate / 2.0)
        std::snprintf(line, sizeof line, "Band edge: none found, content reaches the top of the band\n");
    else
        std::snprintf(line, sizeof line,
                      "Band edge: %.0f Hz (falls %.1f dB, steady in %.0f%% of loud frames, %.1f dB above it)\n",
                      edge.edgeHz, edge.dropDb, 100 * edge.steadyShare, edge.floorDb);
    report += line;
    std::snprintf(line, sizeof line, "Top band switching: %.1f%% of granule steps\n", 100 * edge.switchingRate);
    report += line;
    report += GridLine("MP3 (hybrid filterbank, granule 576)", analysis.mp3);
    report += GridLine("AAC (MDCT 1024, KBD and sine windows)", analysis.aac);
    report += GridLine("Vorbis (MDCT 1024, Vorbis window)", analysis.vorbis);
    report += "Believed codec family: " + analysis.family + "\n";
    std::snprintf(line, sizeof line, "This track looks like %s with probability %d%%\n",
                  analysis.kind == SOURCE_LOSSY ? "MPEG" : "CDDA", analysis.probability);
    report += line;
    return report;
}
