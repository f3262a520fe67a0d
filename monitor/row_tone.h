// How a row of the results table stands out, read from its Type cell: lossy
// (MPEG) rows warn, rows without a verdict are muted. Window-free, tested
// natively as well.
#pragma once

enum RowTone
{
    ROW_TONE_PLAIN,
    ROW_TONE_WARNING, // an MPEG verdict
    ROW_TONE_MUTED,   // "unknown"
};

RowTone RowToneOfType(const wchar_t* typeText);
