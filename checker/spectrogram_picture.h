// Drawing a spectrogram as a PNG picture: log magnitude in colour (the
// loudest cell white, 100 dB under it black), frequency lines marked across
// the whole width.
#pragma once

#include "spectrogram.h"

#include <string>
#include <vector>

struct FrequencyMark
{
    double hz;
    unsigned char red, green, blue;
};

const int PICTURE_WIDTH = 800;
const int PICTURE_HEIGHT = 256;
const int THUMBNAIL_WIDTH = 160;
const int THUMBNAIL_HEIGHT = 64;

// Rows of RGB bytes, top row first.
std::vector<unsigned char> DrawSpectrogram(const Spectrogram& spectrogram, int width, int height,
                                           const std::vector<FrequencyMark>& marks);
// False, with the reason in `problem`, when the file cannot be written.
bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, std::string* problem);
