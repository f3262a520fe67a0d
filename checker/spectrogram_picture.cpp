// See spectrogram_picture.h. Each pixel is the mean power of the spectrogram
// cells it covers, so the thumbnail and the full picture show the same thing.
#include "spectrogram_picture.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

const double PICTURE_RANGE_DB = 100;

// Black, blue, magenta, orange, yellow, white along 0 .. 1.
void Colour(double level, unsigned char* pixel)
{
    static const double stops[][3] = {{0, 0, 0}, {20, 20, 140}, {150, 30, 150}, {240, 110, 20}, {255, 220, 40}, {255, 255, 255}};
    const int last = 5;
    // Clamping first means levels outside 0 .. 1 take the end colours. Level 0.5 gives 2.5,
    // halfway between stops 2 and 3: (195, 70, 85).
    double at = std::min(1.0, std::max(0.0, level)) * last;
    // Level 1 gives 5, which has no following stop; held at 4 with a part of 1, it comes out as
    // pure white.
    int low = std::min(last - 1, static_cast<int>(at));
    double part = at - low;
    for (int c = 0; c < 3; ++c)
        pixel[c] = static_cast<unsigned char>(stops[low][c] + (stops[low + 1][c] - stops[low][c]) * part + 0.5);
}

// Mean over a block of cells, with both upper bounds excluded. It averages power, not decibels, so
// the logarithm must be taken afterwards.
double CellPower(const Spectrogram& spectrogram, int fromColumn, int toColumn, int fromRow, int toRow)
{
    double sum = 0;
    int count = 0;
    for (int column = fromColumn; column < toColumn; ++column)
        for (int row = fromRow; row < toRow; ++row)
        {
            sum += spectrogram.power[static_cast<std::size_t>(column) * SPECTROGRAM_ROWS + static_cast<std::size_t>(row)];
            ++count;
        }
    return count > 0 ? sum / count : 0;
}

// Frees the libpng structures on every way out of WritePng, including the return after a long
// jump.
struct PngWriteFree
{
    png_structp png;
    png_infop info;
    ~PngWriteFree() { png_destroy_write_struct(&png, &info); }
};

// Lets unique_ptr close the file; it calls this only for a non-null pointer.
struct FileClose
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

} // namespace

std::vector<unsigned char> DrawSpectrogram(const Spectrogram& spectrogram, int width, int height,
                                           const std::vector<FrequencyMark>& marks)
{
    std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3, 0);
    // An empty spectrogram gives a black picture without marks. The return also guards max_element
    // below, whose result may not be dereferenced for an empty range.
    if (spectrogram.columns < 1)
        return rgb;
    float loudest = *std::max_element(spectrogram.power.begin(), spectrogram.power.end());
    // The loudest cell becomes the 0 dB reference. The floor keeps the logarithm finite when the
    // power is zero.
    double top = 10 * std::log10(std::max(1e-20, static_cast<double>(loudest)));
    for (int x = 0; x < width; ++x)
    {
        // Spreads the columns over the width by integer scaling: 800 columns on 160 pixels give
        // pixel 0 columns 0 to 4.
        int fromColumn = x * spectrogram.columns / width;
        // At least one column is taken even when the picture is wider than the spectrogram: with
        // 100 columns on 800 pixels, pixel 9 would otherwise get the empty range 1 to 1.
        int toColumn = std::max(fromColumn + 1, (x + 1) * spectrogram.columns / width);
        for (int y = 0; y < height; ++y)
        {
            // Row 0 of the picture is the top of the band.
            int fromRow = (height - 1 - y) * SPECTROGRAM_ROWS / height;
            // The same scaling and minimum for rows: at height 64, y = 0 averages rows 252 to 255,
            // the highest frequencies.
            int toRow = std::max(fromRow + 1, (height - y) * SPECTROGRAM_ROWS / height);
            double power = CellPower(spectrogram, fromColumn, toColumn, fromRow, toRow);
            double db = 10 * std::log10(std::max(1e-20, power)) - top;
            // Maps 0 dB to level 1 and -100 dB to level 0; a cell at -50 dB gets 0.5.
            Colour(1 + db / PICTURE_RANGE_DB, &rgb[(static_cast<std::size_t>(y) * width + x) * 3]);
        }
    }
    double nyquist = spectrogram.sampleRate / 2.0;
    for (const FrequencyMark& mark : marks)
    {
        // Written as a negated test so that a NaN frequency is skipped too. Marks at or above
        // Nyquist have no place in the picture.
        if (!(mark.hz > 0 && mark.hz < nyquist))
            continue;
        // Two pixels thick in the full picture, one in a thumbnail; dashed,
        // so the spectrum under the line still shows through.
        int thickness = height >= 128 ? 2 : 1;
        // For 16000 Hz at a Nyquist of 22050 and height 256, the offset is 185, so the line starts
        // at 256 - 185 - 1 - 1 = 69 and covers rows 69 and 70.
        int top = height - static_cast<int>(mark.hz / nyquist * height) - thickness / 2 - 1;
        // The minimum also keeps the division below from having a zero divisor in narrow pictures.
        // Width 800 gives 10, width 160 gives 3.
        int dash = std::max(3, width / 80);
        // Clipped at both ends, since a mark close to the band's edge can reach outside the
        // picture.
        for (int y = std::max(0, top); y < std::min(height, top + thickness); ++y)
            for (int x = 0; x < width; ++x)
            {
                // Draws two dashes' length and leaves out the third: 20 pixels on and 10 off at
                // width 800.
                if ((x / dash) % 3 == 2)
                    continue;
                unsigned char* pixel = &rgb[(static_cast<std::size_t>(y) * width + x) * 3];
                pixel[0] = mark.red;
                pixel[1] = mark.green;
                pixel[2] = mark.blue;
            }
    }
    return rgb;
}

bool WritePng(const std::string& path, const std::vector<unsigned char>& rgb, int width, int height, std::string* problem)
{
    // Declared before the libpng holder, so it is destroyed after it and the file outlives the
    // structures that write to it.
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "wb"));
    if (!file)
    {
        *problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    // The null handlers select libpng's own error handling, which jumps to the point set below.
    // The info pointer starts null so that the destructor can run before it is created.
    PngWriteFree holder = {png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr), nullptr};
    if (holder.png == nullptr)
    {
        *problem = "out of memory";
        return false;
    }
    holder.info = png_create_info_struct(holder.png);
    if (holder.info == nullptr)
    {
        *problem = "out of memory";
        return false;
    }
    // libpng reports its errors by a long jump back here; nothing on this
    // frame with a destructor is made after it.
    if (setjmp(png_jmpbuf(holder.png)))
    {
        *problem = "cannot write " + path;
        return false;
    }
    png_init_io(holder.png, file.get());
    // Eight bits per channel in RGB is three bytes a pixel without padding, which is the layout
    // DrawSpectrogram returns.
    png_set_IHDR(holder.png, holder.info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(holder.png, holder.info);
    for (int y = 0; y < height; ++y)
        png_write_row(holder.png, const_cast<png_bytep>(&rgb[static_cast<std::size_t>(y) * width * 3]));
    png_write_end(holder.png, holder.info);
    // Output may still sit in the stream's buffer, and the closing deleter ignores its result;
    // flushing here lets a late failure such as a full disk be reported.
    if (std::fflush(file.get()) != 0)
    {
        *problem = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    return true;
}
