// See analyser_run.h. Progress lines hold the word "analysis" and the per
// cent as their only digits, each printed once; standard error is closed
// before the first report line, as the runner reads the two streams in turn.
#include "analyser_run.h"

#include "track_analysis.h"

#include <cstdio>

int RunAnalysis(const std::string& shownPath, bool opened, const std::vector<unsigned char>& bytes)
{
    TrackAnalysis analysis;
    if (!opened)
        analysis.problem = "the file cannot be read";
    else
    {
        int shown = -1;
        analysis = AnalyseTrack(bytes.data(), bytes.size(), [&shown](int percent) {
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
    std::fputs(report.c_str(), stdout);
    std::fflush(stdout);
    return 0;
}
