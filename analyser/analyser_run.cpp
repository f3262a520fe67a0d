// See analyser_run.h. Progress lines hold the word "analysis" and the per
// cent as their only digits, each printed once; standard error is closed
// before the first report line, as the runner reads the two streams in turn.
#include "analyser_run.h"

#include "track_analysis.h"

int RunAnalysis(const std::string& shownPath, std::FILE* file, bool evidence)
{
    TrackAnalysis analysis;
    if (file == nullptr)
        analysis.problem = "the file cannot be read";
    else
    {
        int shown = -1;
        analysis = AnalyseWavFile(
            [file](unsigned char* bytes, std::size_t size) {
                std::size_t got = std::fread(bytes, 1, size, file);
                return got == 0 && std::ferror(file) != 0 ? -1L : static_cast<long>(got);
            },
            [&shown](int percent) {
                if (percent <= shown)
                    return;
                shown = percent;
                std::fprintf(stderr, "Track analysis: %d%%\n", percent);
                std::fflush(stderr);
            });
    }
    std::fflush(stderr);
    std::fclose(stderr);
    std::string report = FormatReport(shownPath, analysis);
    // A track measured on too little to judge still has its evidence: the
    // fit needs to see it left out for that.
    if (evidence && analysis.edge.measured)
        report += FormatEvidence(analysis);
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}
