// A stand-in for auCDtect.exe that really listens, for the demo: it reads a
// 16-bit PCM WAV file and judges by how much of the band above 16 kHz is
// missing, the mark of a lossy MPEG encoder's low-pass. It keeps the
// analyser's contract: progress lines with "analysis" and the per cent done on
// standard error, then the report on standard output with one verdict line.
//
//   auCDtect.exe [OPTIONS] "TRACK"      options (such as -v -m2) are ignored
#include "upper_band.h"
#include "wav_file.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

const char* FileNameOf(const std::string& path)
{
    std::size_t slash = path.find_last_of("\\/");
    return path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
}

bool ReadWholeFile(const std::string& path, std::string* bytes)
{
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    bytes->assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return true;
}

// Both streams stay open until here; standard error is closed first, as the
// real analyser ends its progress before its report.
void Report(const std::string& lines)
{
    std::fflush(stderr);
    std::fclose(stderr);
    std::fputs(lines.c_str(), stdout);
    std::fflush(stdout);
}

std::string VerdictLine(const SourceJudgement& judgement)
{
    if (judgement.kind == SOURCE_UNKNOWN)
        return "Could not qualify the source of this track\n";
    const char* source = judgement.kind == SOURCE_CDDA ? "CDDA" : "MPEG";
    return std::string("This track looks like ") + source + " with probability " +
           std::to_string(judgement.probability) + "%\n";
}

} // namespace

int main(int argumentCount, char** arguments)
{
    if (argumentCount < 2 || arguments[argumentCount - 1][0] == '-')
    {
        std::fprintf(stderr, "usage: auCDtect [OPTIONS] TRACK\n");
        return 2;
    }
    std::string path = arguments[argumentCount - 1];
    std::string report = "Listening analyser (a stand-in for auCDtect)\nTrack: " + std::string(FileNameOf(path)) + "\n";

    std::string bytes, problem;
    WavAudio audio = {};
    if (!ReadWholeFile(path, &bytes))
        problem = "cannot be opened";
    if (problem.empty() && !ReadPcmWav(bytes, &audio, &problem))
        problem = "not usable: " + problem;
    if (!problem.empty())
    {
        Report(report + "The file is " + problem + ".\n" + VerdictLine({SOURCE_UNKNOWN, 0}));
        return 0;
    }

    UpperBandMeasure measure = MeasureUpperBand(audio.mono, audio.sampleRate, [](int percent) {
        std::fprintf(stderr, "Spectrum analysis: %d%%\n", percent);
        std::fflush(stderr);
    });
    char details[200];
    std::snprintf(details, sizeof details, "Format: %d Hz, %d channels, 16-bit PCM, %.1f s\n", audio.sampleRate,
                  audio.channels, static_cast<double>(audio.mono.size()) / audio.sampleRate);
    report += details;
    if (measure.measured)
    {
        std::snprintf(details, sizeof details, "Band 16-20 kHz missing: %.0f%%, content up to %.1f kHz\n",
                      measure.missingShare * 100, measure.cutoffHz / 1000);
        report += details;
    }
    Report(report + VerdictLine(JudgeSource(measure)));
    return 0;
}
