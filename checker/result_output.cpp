// See result_output.h. JSON goes through nlohmann's library; paths that are
// not valid UTF-8 are escaped first (path_text.h), so it never has to refuse
// or replace a byte.
#include "result_output.h"

#include "path_text.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdio>

namespace {

// Turns checks into text for the table, CSV and JSON lines outputs; FormatHeader and FormatRow
// pick the form, and the caller does the printing. The three row makers share the helpers for the
// path and the band edge, so they agree on when an edge counts as found. A missing value is a dash
// in the table, an empty field in CSV, and null or an empty string in JSON. This header and CsvRow
// must keep the same sixteen columns in the same order.
const char* const CSV_HEADER =
    "path,path_escaped,kind,verdict,probability,family,band_edge_hz,container,codec,sample_rate,channels,bits,seconds,"
    "reason,bitrate_min_kbps,bitrate_max_kbps\n";

std::string Number(const char* form, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

std::string TableRow(const FileCheck& check)
{
    bool escaped;
    std::string path = ShownPath(check.path, &escaped);
    std::string probability = check.analysed && check.analysis.problem.empty()
                                  ? Number("%.0f%%", check.analysis.probability)
                                  : std::string("-");
    // The table has no codec column, so a lossily coded file shows its codec here. CSV and JSON
    // keep the engine's family and the codec in separate fields.
    std::string family = check.kind == CHECK_LOSSY_CODEC ? check.codec
                         : check.analysed && !check.analysis.family.empty() ? check.analysis.family
                                                                           : std::string("-");
    double edge = FoundBandEdge(check);
    // An edge at 16000 Hz prints as "16.0 kHz". "none" means the edge was measured but
    // FoundBandEdge did not count it, and "-" that there was no measurement.
    std::string edgeText = edge > 0 ? Number("%.1f kHz", edge / 1000)
                           : check.analysed && check.analysis.edge.measured ? std::string("none")
                                                                            : std::string("-");
    std::string bitrate = check.bitrate.found ? BitrateText(check.bitrate) : std::string("-");
    char head[160];
    // The widths must match those in FormatHeader or the columns drift from their headings. Path
    // and reason are added outside the fixed buffer, so long ones are not cut.
    std::snprintf(head, sizeof head, "%-12s %4s  %-8s %-9s %-12s ", CheckKindName(check.kind), probability.c_str(),
                  family.c_str(), edgeText.c_str(), bitrate.c_str());
    std::string line = head + path;
    if (!check.reason.empty())
        line += "  (" + check.reason + ")";
    return line + "\n";
}

std::string CsvRow(const FileCheck& check)
{
    bool escaped;
    std::string path = ShownPath(check.path, &escaped);
    bool judged = check.analysed && check.analysis.problem.empty();
    double edge = FoundBandEdge(check);
    std::string row = RFC4180Field(path) + (escaped ? ",true," : ",false,") + CheckKindName(check.kind) + "," +
                      VerdictName(check) + "," + (judged ? Number("%.0f", check.analysis.probability) : "") + "," +
                      RFC4180Field(check.analysed ? check.analysis.family : "") + "," +
                      (edge > 0 ? Number("%.0f", edge) : "") + "," + RFC4180Field(check.container) + "," +
                      RFC4180Field(check.codec) + ",";
    const AudioFormat& format = check.format;
    // The sample rate decides for the channels too. When it is unknown, the lone comma leaves both
    // fields empty and keeps the later columns in place.
    row += (format.sampleRate > 0 ? Number("%.0f", format.sampleRate) + "," + Number("%.0f", format.channels) : ",") +
           "," + (format.bitsPerSample > 0 ? Number("%.0f", format.bitsPerSample) : "") + "," +
           (check.seconds >= 0 ? Number("%.1f", check.seconds) : "");
    row += "," + RFC4180Field(check.reason) + ",";
    // Either both bitrate fields are filled or both are empty; a single known bitrate has to come
    // with equal low and high values to read as one.
    if (check.bitrate.found)
        row += Number("%.0f", check.bitrate.lowKbps) + "," + Number("%.0f", check.bitrate.highKbps);
    else
        row += ",";
    return row + "\n";
}

std::string JsonRow(const FileCheck& check)
{
    bool escaped;
    // The ordered variant writes fields in the order they are set, so the assignments below fix
    // the order of the output.
    nlohmann::ordered_json row;
    row["path"] = ShownPath(check.path, &escaped);
    row["path_escaped"] = escaped;
    row["kind"] = CheckKindName(check.kind);
    row["verdict"] = VerdictName(check);
    bool judged = check.analysed && check.analysis.problem.empty();
    // A default-constructed JSON value is null, which keeps "not judged" apart from a probability
    // of 0.
    row["probability"] = judged ? nlohmann::ordered_json(check.analysis.probability) : nlohmann::ordered_json();
    row["family"] = check.analysed ? check.analysis.family : std::string();
    double edge = FoundBandEdge(check);
    // Adding a half before the cast rounds to the nearest whole hertz, as the cast alone cuts off:
    // 16000.6 becomes 16001. That holds for positive values, which the condition ensures.
    row["band_edge_hz"] = edge > 0 ? nlohmann::ordered_json(static_cast<long>(edge + 0.5)) : nlohmann::ordered_json();
    row["container"] = check.container;
    row["codec"] = check.codec;
    const AudioFormat& format = check.format;
    nlohmann::ordered_json none;
    row["sample_rate"] = format.sampleRate > 0 ? nlohmann::ordered_json(format.sampleRate) : none;
    row["channels"] = format.sampleRate > 0 ? nlohmann::ordered_json(format.channels) : none;
    row["bits"] = format.bitsPerSample > 0 ? nlohmann::ordered_json(format.bitsPerSample) : none;
    // Rounds to a tenth of a second, so 183.26 goes through 1833 to 183.3.
    row["seconds"] = check.seconds >= 0 ? nlohmann::ordered_json(std::round(check.seconds * 10) / 10) : none;
    row["reason"] = check.reason;
    row["bitrate_min_kbps"] = check.bitrate.found ? nlohmann::ordered_json(check.bitrate.lowKbps) : none;
    row["bitrate_max_kbps"] = check.bitrate.found ? nlohmann::ordered_json(check.bitrate.highKbps) : none;
    // The reason may quote a library's text: replace, never throw, on a bad byte.
    return row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

} // namespace

double FoundBandEdge(const FileCheck& check)
{
    if (!check.analysed || !check.analysis.edge.measured || check.analysis.sampleRate <= 0)
        return -1;
    // An edge at or above half the sample rate is just the top of the band. At 44100 Hz, 22050
    // counts as no edge and 16000 as one.
    if (check.analysis.edge.edgeHz >= check.analysis.sampleRate / 2.0)
        return -1;
    return check.analysis.edge.edgeHz;
}

// Only the two kinds the engine judges by measurement have a verdict. A file in a lossy codec gets
// the empty string, like unqualified and unreadable ones, and is told apart by its kind.
const char* VerdictName(const FileCheck& check)
{
    if (check.kind == CHECK_GENUINE)
        return "CDDA";
    if (check.kind == CHECK_LOSSY)
        return "MPEG";
    return "";
}

std::string RFC4180Field(const std::string& text)
{
    // Quotes are added only where a comma, quote or line break would split the field. Inner quotes
    // are doubled, so a,"b" becomes "a,""b""".
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string FormatHeader(OutputFormat format)
{
    if (format == OUTPUT_CSV)
        return CSV_HEADER;
    if (format == OUTPUT_TABLE)
    {
        char head[128];
        std::snprintf(head, sizeof head, "%-12s %4s  %-8s %-9s %-12s %s\n", "KIND", "PROB", "FAMILY", "EDGE", "BITRATE",
                      "PATH");
        return head;
    }
    return std::string();
}

std::string FormatRow(OutputFormat format, const FileCheck& check)
{
    if (format == OUTPUT_CSV)
        return CsvRow(check);
    if (format == OUTPUT_JSONL)
        return JsonRow(check);
    // The table is the fallback, so a new format needs its own branch above and one in
    // FormatHeader.
    return TableRow(check);
}

std::string FormatSummary(const std::vector<FileCheck>& checks)
{
    // Indexed by kind, so CHECK_UNREADABLE must remain the last enumerator; a kind added after it
    // would count past the end of the array.
    int counts[CHECK_UNREADABLE + 1] = {0};
    for (const FileCheck& check : checks)
        ++counts[check.kind];
    char line[200];
    std::snprintf(line, sizeof line, "%zu file(s): %d genuine, %d lossy, %d lossy by codec, %d unqualified, %d unreadable\n",
                  checks.size(), counts[CHECK_GENUINE], counts[CHECK_LOSSY], counts[CHECK_LOSSY_CODEC],
                  counts[CHECK_UNQUALIFIED], counts[CHECK_UNREADABLE]);
    return line;
}
