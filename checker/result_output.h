// The checker's results on standard output, one line per file in the three
// formats, and the summary line. Field names and kind names are fixed: a
// script may rely on them across versions.
//   table: KIND  PROB  FAMILY  EDGE  BITRATE  PATH  (reason)
//   csv:   path,path_escaped,kind,verdict,probability,family,band_edge_hz,
//          container,codec,sample_rate,channels,bits,seconds,reason,
//          bitrate_min_kbps,bitrate_max_kbps
// Newer fields only ever go at the end. The bitrate is a lossy file's own, or
// for audio judged lossy the estimate from its band edge (a range where
// LAME's settings share a low-pass).
//   jsonl: one object per line with the same fields
#pragma once

#include "file_check.h"

#include <string>
#include <vector>

enum OutputFormat
{
    OUTPUT_TABLE,
    OUTPUT_CSV,
    OUTPUT_JSONL
};

std::string FormatHeader(OutputFormat format); // empty for JSON lines
std::string FormatRow(OutputFormat format, const FileCheck& check);
// "12 files: 7 genuine, 2 lossy, 1 lossy by codec, 1 unqualified, 1 unreadable\n"
std::string FormatSummary(const std::vector<FileCheck>& checks);

// The band edge in Hz when the engine found one below the top of the band,
// else a negative number.
double FoundBandEdge(const FileCheck& check);
// "CDDA", "MPEG" or "" (not judged), as the single-track report says it.
const char* VerdictName(const FileCheck& check);
std::string RFC4180Field(const std::string& text);
