// See report_page.h. Each cell carries its sort key in data-key, so the
// script sorts numbers as numbers and empty measures last.
#include "report_page.h"

#include "path_text.h"
#include "result_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>

namespace {

// Builds the report as one string and writes it to index.html. The page is this fixed head, the
// summary line, the legend, a table with a row per check in the order given, and the sorting
// script. Row takes the path, band edge and bitrate texts from shared helpers, and Cell stores
// each value twice, as visible text and as a sort key. The script finds keys by column position,
// so the table's header and Row must keep the same columns in the same order. Pictures are only
// linked, by paths relative to the page.
const char* const PAGE_HEAD = R"(<!DOCTYPE html>
<html lang="en"><head><meta charset="utf-8">
<title>TrellvaneA library check</title>
<style>
body { font-family: sans-serif; margin: 1.5em; color: #222; }
table { border-collapse: collapse; }
th, td { padding: 0.3em 0.6em; border-bottom: 1px solid #ddd; text-align: left; vertical-align: middle; }
th { cursor: pointer; background: #f0f0f0; user-select: none; white-space: nowrap; }
th[aria-sort=ascending]::after { content: " \25B2"; }
th[aria-sort=descending]::after { content: " \25BC"; }
td.number { text-align: right; white-space: nowrap; }
td.kind { white-space: nowrap; }
td.path { font-family: monospace; overflow-wrap: anywhere; min-width: 18em; max-width: 32em; }
tr.lossy td.kind, tr.lossy-codec td.kind { color: #b00; font-weight: bold; }
tr.genuine td.kind { color: #070; font-weight: bold; }
tr.unreadable td.kind, tr.unqualified td.kind { color: #a60; }
img { display: block; border: 1px solid #999; }
.legend span { display: inline-block; width: 2em; height: 0; border-top: 3px dashed; vertical-align: middle; background: #000; }
</style></head><body>
<h1>TrellvaneA library check</h1>
)";

const char* const PAGE_LEGEND = R"(<p class="legend">Spectrograms: time across, frequency up from 0 to half the sample rate,
log magnitude from black (100 dB under the loudest) to white. Marked:
<span style="color:#00ffff"></span> the band edge taken for a lossy codec's cutoff,
<span style="color:#00e63c"></span> the band edge of a file judged genuine. Click a column to sort, a picture to see it whole.</p>
)";

// The first click on a column sorts ascending and the next one reverses it. Empty keys are handled
// before the direction is applied, so they stay last both ways. Columns marked data-numeric
// compare as numbers, since as text "100" would come before "98". Appending a row that is already
// in the table moves it, so no row is doubled.
const char* const PAGE_SCRIPT = R"(<script>
document.querySelectorAll("#results th").forEach(function (header, column) {
  header.addEventListener("click", function () {
    var body = document.querySelector("#results tbody");
    var ascending = header.getAttribute("aria-sort") !== "ascending";
    var numeric = header.dataset.numeric === "yes";
    var rows = Array.prototype.slice.call(body.rows);
    rows.sort(function (a, b) {
      var x = a.cells[column].dataset.key, y = b.cells[column].dataset.key;
      if (x === "" || y === "") return (x === "") - (y === "");
      var order = numeric ? parseFloat(x) - parseFloat(y) : (x < y ? -1 : x > y ? 1 : 0);
      return ascending ? order : -order;
    });
    document.querySelectorAll("#results th").forEach(function (h) { h.removeAttribute("aria-sort"); });
    header.setAttribute("aria-sort", ascending ? "ascending" : "descending");
    rows.forEach(function (row) { body.appendChild(row); });
  });
});
</script>
)";

// Escapes both kinds of quote as well, so the result fits inside an attribute as well as between
// tags. Working byte by byte leaves UTF-8 sequences whole, as their bytes never equal one of these
// five characters.
std::string Escaped(const std::string& text)
{
    std::string out;
    for (char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

// The key and the shown text are escaped here, so callers pass them raw; escaping them beforehand
// would show the entities on the page. The class is written as given and has to be a plain
// literal.
std::string Cell(const std::string& key, const std::string& shown, const char* cssClass = nullptr)
{
    std::string cell = "<td";
    if (cssClass != nullptr)
        cell += std::string(" class=\"") + cssClass + "\"";
    return cell + " data-key=\"" + Escaped(key) + "\">" + Escaped(shown) + "</td>";
}

// `form` must take exactly one double; text beyond 63 characters is cut.
std::string Number(const char* form, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, form, value);
    return text;
}

std::string Row(std::size_t number, const FileCheck& check)
{
    bool escaped;
    std::string path = ShownPath(check.path, &escaped);
    // A probability is shown only when the engine ran and reported no problem; otherwise its key
    // stays empty and the row sorts last in that column.
    bool judged = check.analysed && check.analysis.problem.empty();
    std::string probability = judged ? Number("%.0f", check.analysis.probability) : std::string();
    // For a file that is itself coded lossily, the codec's name stands in the family column.
    std::string family = check.kind == CHECK_LOSSY_CODEC ? check.codec : check.analysed ? check.analysis.family : "";
    // Negative when no edge was found, which leaves the key empty below instead of sorting as a
    // low frequency.
    double edge = FoundBandEdge(check);
    std::string edgeKey = edge > 0 ? Number("%.0f", edge) : std::string();
    // Zero is a known length and prints as "0.0"; only a negative value means unknown.
    std::string seconds = check.seconds >= 0 ? Number("%.1f", check.seconds) : "";
    // The kind's name is also the row's CSS class, so the selectors in PAGE_HEAD must match the
    // names CheckKindName returns.
    std::string kind = CheckKindName(check.kind);
    std::string row = "<tr class=\"" + kind + "\">";
    // Clicking this column brings back the order in which the page was made.
    row += Cell(Number("%.0f", static_cast<double>(number)), Number("%.0f", static_cast<double>(number)), "number");
    row += Cell(path, path, "path");
    row += Cell(kind, kind, "kind");
    row += Cell(probability, probability.empty() ? "" : probability + " %", "number");
    row += Cell(family, family);
    row += Cell(edgeKey, edge > 0 ? Number("%.0f Hz", edge) : "", "number");
    // A range sorts by its lower end, while the cell shows the text for the whole estimate.
    row += Cell(check.bitrate.found ? Number("%.0f", check.bitrate.lowKbps) : "", BitrateText(check.bitrate), "number");
    row += Cell(check.codec, check.codec);
    row += Cell(seconds, seconds.empty() ? "" : seconds + " s", "number");
    row += Cell(check.reason, check.reason);
    // A file without a picture still gets its cell, so the row keeps all eleven columns.
    if (check.picture.empty())
        row += "<td data-key=\"\"></td>";
    else
        row += "<td data-key=\"\"><a href=\"" + std::string(PICTURE_FOLDER) + "/" + Escaped(check.picture) +
               "\"><img src=\"" + PICTURE_FOLDER + "/" + Escaped(check.thumbnail) + "\" width=\"160\" height=\"64\" alt=\"spectrogram of " +
               Escaped(path) + "\"></a></td>";
    return row + "</tr>\n";
}

} // namespace

std::string MakeReportPage(const std::vector<FileCheck>& checks)
{
    std::string page = PAGE_HEAD;
    page += "<p>" + Escaped(FormatSummary(checks)) + "</p>\n";
    page += PAGE_LEGEND;
    // These headings pair with the cells of Row by position, and data-numeric must be set where
    // Row's key is a number. A column added in one place needs its partner in the other.
    page += "<table id=\"results\"><thead><tr>"
            "<th data-numeric=\"yes\">#</th><th>File</th><th>Kind</th><th data-numeric=\"yes\">Probability</th>"
            "<th>Family</th><th data-numeric=\"yes\">Band edge</th><th data-numeric=\"yes\">Bitrate</th><th>Codec</th><th data-numeric=\"yes\">Length</th>"
            "<th>Reason</th><th>Spectrogram</th></tr></thead>\n<tbody>\n";
    for (std::size_t i = 0; i < checks.size(); ++i)
        page += Row(i + 1, checks[i]);
    page += "</tbody></table>\n";
    page += PAGE_SCRIPT;
    page += "</body></html>\n";
    return page;
}

bool WriteReportPage(const std::string& folder, const std::vector<FileCheck>& checks, std::string* problem)
{
    std::string path = folder + "/index.html";
    std::ofstream file(path, std::ios::binary);
    file << MakeReportPage(checks);
    // Closing flushes what is still buffered, so a full disk shows up in the test below. A failed
    // open also leaves the stream in a failed state, so the one test covers opening, writing and
    // closing.
    file.close();
    if (!file)
    {
        *problem = "cannot write " + path;
        return false;
    }
    return true;
}
