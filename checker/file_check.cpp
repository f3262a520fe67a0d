// See file_check.h. A WAV file of a sample format our engine's reader takes is
// analysed by it, exactly as the single-track program does, so a library
// check and a single check of the same WAV agree; the FFmpeg libraries then
// only tell its format and, for the page, give the samples for its picture.
#include "file_check.h"

#include "audio_decoder.h"
#include "spectrogram.h"
#include "spectrogram_picture.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

// Our WAV reader's sample formats, as FFmpeg names their codecs.
bool EngineReadsWav(const DecodedStream& stream)
{
    if (stream.container != "wav")
        return false;
    return stream.codec == "pcm_s16le" || stream.codec == "pcm_s24le" || stream.codec == "pcm_s32le" ||
           stream.codec == "pcm_f32le";
}

// The file's bytes, mapped rather than read, so that a long WAV costs address
// space and page cache, not a copy.
struct MappedFile
{
    void* bytes = MAP_FAILED;
    std::size_t size = 0;
    ~MappedFile()
    {
        if (bytes != MAP_FAILED)
            munmap(bytes, size);
    }
};

bool MapFile(const std::string& path, MappedFile* mapped, std::string* problem)
{
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0)
    {
        *problem = std::string("cannot be opened: ") + std::strerror(errno);
        return false;
    }
    struct stat status;
    bool ok = fstat(descriptor, &status) == 0 && status.st_size > 0;
    if (ok)
    {
        mapped->size = static_cast<std::size_t>(status.st_size);
        mapped->bytes = mmap(nullptr, mapped->size, PROT_READ, MAP_PRIVATE, descriptor, 0);
        ok = mapped->bytes != MAP_FAILED;
    }
    close(descriptor);
    if (!ok)
        *problem = "cannot be read";
    return ok;
}

CheckKind KindOfAnalysis(const TrackAnalysis& analysis)
{
    if (!analysis.problem.empty())
        return CHECK_UNQUALIFIED;
    return analysis.kind == SOURCE_LOSSY ? CHECK_LOSSY : CHECK_GENUINE;
}

void DrawPictures(const Spectrogram& spectrogram, const CheckSettings& settings, FileCheck* check)
{
    std::vector<FrequencyMark> marks;
    if (check->analysed && check->analysis.edge.measured)
    {
        // Where the spectrum falls the most: cyan when the verdict takes it
        // for a codec's cutoff, green when not (both stand out against the
        // colour scale).
        bool cutoff = check->kind == CHECK_LOSSY;
        marks.push_back({check->analysis.edge.edgeHz, 0, static_cast<unsigned char>(cutoff ? 255 : 230),
                         static_cast<unsigned char>(cutoff ? 255 : 60)});
    }
    std::string problem;
    std::string full = settings.pictureStem + ".png";
    std::string thumbnail = settings.pictureStem + "-small.png";
    if (!WritePng(settings.pictureFolder + "/" + full, DrawSpectrogram(spectrogram, PICTURE_WIDTH, PICTURE_HEIGHT, marks),
                  PICTURE_WIDTH, PICTURE_HEIGHT, &problem) ||
        !WritePng(settings.pictureFolder + "/" + thumbnail,
                  DrawSpectrogram(spectrogram, THUMBNAIL_WIDTH, THUMBNAIL_HEIGHT, marks), THUMBNAIL_WIDTH,
                  THUMBNAIL_HEIGHT, &problem))
        return;
    check->picture = full;
    check->thumbnail = thumbnail;
}

} // namespace

const char* CheckKindName(CheckKind kind)
{
    switch (kind)
    {
    case CHECK_GENUINE:
        return "genuine";
    case CHECK_LOSSY:
        return "lossy";
    case CHECK_LOSSY_CODEC:
        return "lossy-codec";
    case CHECK_UNQUALIFIED:
        return "unqualified";
    case CHECK_UNREADABLE:
        break;
    }
    return "unreadable";
}

FileCheck CheckFile(const std::string& path, const CheckSettings& settings)
{
    FileCheck check;
    check.path = path;
    bool wantPicture = !settings.pictureFolder.empty();
    bool engineWav = false;
    TrackAnalyserHandle analyser;
    SpectrogramBuilder picture;
    DecodeSink sink;
    sink.start = [&](const DecodedStream& stream) {
        engineWav = EngineReadsWav(stream);
        bool analyse = !stream.lossyCodec && !engineWav;
        if (analyse)
            analyser = StartTrackAnalysis(stream.format, stream.expectedFrames);
        if (wantPicture)
            StartSpectrogram(&picture, stream.format.sampleRate, stream.format.channels, stream.expectedFrames);
        return analyse || wantPicture;
    };
    sink.block = [&](const float* interleaved, std::size_t frames) {
        if (analyser)
            FeedTrackAudio(analyser.get(), interleaved, frames);
        if (wantPicture)
            FeedSpectrogram(&picture, interleaved, frames);
    };
    DecodeOutcome outcome = DecodeAudioFile(path, sink);
    check.container = outcome.stream.container;
    check.codec = outcome.stream.codec;
    if (outcome.stream.lossyCodec)
    {
        // Said by the file itself, whether or not it decodes to the end.
        check.kind = CHECK_LOSSY_CODEC;
        check.reason = outcome.problem;
        if (outcome.stream.bitRate > 0)
        {
            check.bitrate.found = true;
            check.bitrate.lowKbps = check.bitrate.highKbps = static_cast<int>((outcome.stream.bitRate + 500) / 1000);
        }
    }
    else if (engineWav && outcome.opened)
    {
        // Our reader judges the WAV whatever the libraries made of its end
        // (they only read it for the picture), as the single-track report does.
        MappedFile mapped;
        if (!MapFile(path, &mapped, &check.reason))
            check.kind = CHECK_UNREADABLE;
        else
        {
            check.analysis = AnalyseTrack(static_cast<const unsigned char*>(mapped.bytes), mapped.size, [](int) {});
            check.analysed = true;
        }
    }
    else if (!outcome.problem.empty())
    {
        check.kind = CHECK_UNREADABLE;
        check.reason = outcome.problem;
        analyser.reset();
    }
    else if (analyser)
    {
        check.analysis = FinishTrackAnalysis(analyser.get(), [](int) {});
        check.analysed = true;
        analyser.reset();
    }
    if (outcome.opened)
    {
        check.format = outcome.stream.format;
        if (outcome.stream.lossyCodec)
            check.format.bitsPerSample = 0; // a lossy codec has no sample size of its own
        if (outcome.stream.expectedFrames > 0)
            check.seconds = static_cast<double>(outcome.stream.expectedFrames) / check.format.sampleRate;
    }
    if (check.analysed)
    {
        check.kind = KindOfAnalysis(check.analysis);
        check.reason = check.analysis.problem;
        if (check.kind == CHECK_LOSSY)
            check.bitrate = check.analysis.bitrate;
        if (check.analysis.sampleRate > 0)
        {
            check.format = {check.analysis.sampleRate, check.analysis.channels, check.analysis.bitsPerSample,
                            check.analysis.isFloat};
            check.seconds = check.analysis.seconds;
        }
    }
    if (wantPicture && outcome.opened && check.kind != CHECK_UNREADABLE)
        DrawPictures(FinishSpectrogram(picture), settings, &check);
    return check;
}
