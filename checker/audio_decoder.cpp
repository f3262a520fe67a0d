// See audio_decoder.h. The libraries read through our own byte reader, so a
// path is never taken for an address or a protocol ("concat:", "http:"), and
// their own opening of further files is refused.
#include "audio_decoder.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The containers a library holds, lossless and lossy, by the demuxers' names.
// Anything else (images, playlists, subtitles, raw streams) is not probed.
const char* const DECODER_CONTAINERS =
    "flac,mov,wv,ape,tta,aiff,wav,w64,caf,mp3,ogg,aac,asf,matroska,mpc,mpc8,ac3,eac3,dts,tak,dsf,amr,mp2,truehd,mlp";
const int DECODER_IO_BUFFER = 65536;
const int DECODER_CHANNELS_MAX = 32;
const int DECODER_RATE_MAX = 768000;
// A stream that ends this much before its header's length was cut short
// (encoder delay and padding move the end by a few milliseconds only).
const double DECODER_SHORTFALL_SECONDS = 0.2;

// The bytes belong to the caller of DecodeAudioBytes and are never copied whole. `at` stays within
// 0 and `size`: ReadMemory advances it by no more than what is left, and SeekMemory refuses
// targets outside that range, so `size - at` cannot wrap around.
struct MemorySource
{
    const unsigned char* bytes;
    std::size_t size;
    std::size_t at;
};

int ReadMemory(void* opaque, std::uint8_t* buffer, int wanted)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    std::size_t left = source->size - source->at;
    // The end must be reported as AVERROR_EOF, since the library does not take a count of 0 from a
    // read callback as the end.
    if (left == 0)
        return AVERROR_EOF;
    std::size_t count = left < static_cast<std::size_t>(wanted) ? left : static_cast<std::size_t>(wanted);
    std::memcpy(buffer, source->bytes + source->at, count);
    source->at += count;
    return static_cast<int>(count);
}

std::int64_t SeekMemory(void* opaque, std::int64_t offset, int whence)
{
    MemorySource* source = static_cast<MemorySource*>(opaque);
    std::int64_t size = static_cast<std::int64_t>(source->size);
    // AVSEEK_SIZE is a question, not a move: the library wants the total length, and the position
    // must stay as it is.
    if (whence & AVSEEK_SIZE)
        return size;
    // The library may add flag bits such as AVSEEK_FORCE to whence, so only the low two bits are
    // compared. A base of 0 serves SEEK_SET.
    std::int64_t base = 0;
    if ((whence & 3) == SEEK_CUR)
        base = static_cast<std::int64_t>(source->at);
    else if ((whence & 3) == SEEK_END)
        base = size;
    // Comparing with the room left, before adding, keeps the sum from overflowing. With size 100
    // and position 40, a relative seek of 70 exceeds 60 and is refused, -50 would land at -10 and
    // is refused, and 60 lands on 100, where the next read reports the end.
    if (offset > size - base || base + offset < 0)
        return AVERROR(EINVAL);
    source->at = static_cast<std::size_t>(base + offset);
    return base + offset;
}

// Borrows the open file from DecodeAudioFile. The size is measured once before decoding and only
// answers AVSEEK_SIZE; the position is kept by the FILE itself.
struct FileSource
{
    std::FILE* file;
    std::int64_t size;
};

int ReadFile(void* opaque, std::uint8_t* buffer, int wanted)
{
    FileSource* source = static_cast<FileSource*>(opaque);
    std::size_t got = std::fread(buffer, 1, static_cast<std::size_t>(wanted), source->file);
    // A short read is passed on as it is. Only when nothing at all came does ferror decide between
    // a failed read and the plain end of the file.
    if (got == 0)
        return std::ferror(source->file) ? AVERROR(EIO) : AVERROR_EOF;
    return static_cast<int>(got);
}

std::int64_t SeekFile(void* opaque, std::int64_t offset, int whence)
{
    FileSource* source = static_cast<FileSource*>(opaque);
    if (whence & AVSEEK_SIZE)
        return source->size;
    if (fseeko(source->file, static_cast<off_t>(offset), whence & 3) != 0)
        return AVERROR(EIO);
    return static_cast<std::int64_t>(ftello(source->file));
}

int RefuseFurtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
{
    return AVERROR(EPERM);
}

// Owners of the libraries' objects, so every early return frees them.
struct IoContextFree
{
    // The library may have replaced the buffer that MakeIo allocated, so the one to free is
    // whatever the context holds now. It goes first because avio_context_free releases the context
    // but not its buffer.
    void operator()(AVIOContext* io) const
    {
        av_freep(&io->buffer);
        avio_context_free(&io);
    }
};
struct FormatFree
{
    void operator()(AVFormatContext* format) const { avformat_close_input(&format); }
};
struct CodecFree
{
    void operator()(AVCodecContext* codec) const { avcodec_free_context(&codec); }
};
struct ResamplerFree
{
    void operator()(SwrContext* resampler) const { swr_free(&resampler); }
};
struct PacketFree
{
    void operator()(AVPacket* packet) const { av_packet_free(&packet); }
};
struct FrameFree
{
    void operator()(AVFrame* frame) const { av_frame_free(&frame); }
};
struct FileClose
{
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string ErrorText(const char* what, int error)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(error, text, sizeof text);
    return std::string(what) + ": " + text;
}

bool IsFloatFormat(AVSampleFormat format)
{
    // Each float type comes packed and planar (the P names), and both count. The question is put
    // to the decoder's output format, not to the container.
    return format == AV_SAMPLE_FMT_FLT || format == AV_SAMPLE_FMT_FLTP || format == AV_SAMPLE_FMT_DBL ||
           format == AV_SAMPLE_FMT_DBLP;
}

// The sample size of the source, as the codec coded it.
int SourceBits(const AVCodecContext* codec, const AVCodecParameters* parameters)
{
    // The most telling source comes first. A 24-bit FLAC decodes into 32-bit samples but states 24
    // raw bits, so the answer is 24; the storage size at the end would have given 32.
    if (codec->bits_per_raw_sample > 0)
        return codec->bits_per_raw_sample;
    if (parameters->bits_per_raw_sample > 0)
        return parameters->bits_per_raw_sample;
    if (parameters->bits_per_coded_sample > 0 && parameters->bits_per_coded_sample <= 64)
        return parameters->bits_per_coded_sample;
    // With nothing stated, the size of the decoded sample stands in: 16-bit output has 2 bytes,
    // hence 16.
    return av_get_bytes_per_sample(codec->sample_fmt) * 8;
}

bool CodecIsOnlyLossy(AVCodecID id)
{
    // One-bit DSD is a recording format, not a lossy codec's output, though
    // the libraries file its decoders under lossy ones.
    if (id == AV_CODEC_ID_DSD_LSBF || id == AV_CODEC_ID_DSD_MSBF || id == AV_CODEC_ID_DSD_LSBF_PLANAR ||
        id == AV_CODEC_ID_DSD_MSBF_PLANAR)
        return false;
    const AVCodecDescriptor* descriptor = avcodec_descriptor_get(id);
    // An unknown codec is not called lossy, and neither is one with both a lossy and a lossless
    // mode, such as WavPack, because its name alone proves nothing.
    if (descriptor == nullptr)
        return false;
    return (descriptor->props & AV_CODEC_PROP_LOSSY) != 0 && (descriptor->props & AV_CODEC_PROP_LOSSLESS) == 0;
}

// What DrainDecoder needs from one packet to the next. The pointers are borrowed from DecodeFrom's
// locals and end with them; `block` keeps its memory between frames, so it is not allocated anew
// for each one.
struct Decoding
{
    AVCodecContext* codec;
    SwrContext* resampler;
    AVFrame* frame;
    const DecodeSink* sink;
    DecodeOutcome* outcome;
    std::vector<float> block;
    int damagedPackets = 0;
};

// Hands every frame the decoder has ready to the sink; false when the stream
// cannot go on.
bool DrainDecoder(Decoding* decoding)
{
    DecodeOutcome* outcome = decoding->outcome;
    const AudioFormat& format = outcome->stream.format;
    for (;;)
    {
        int error = avcodec_receive_frame(decoding->codec, decoding->frame);
        // EAGAIN means that the decoder wants another packet, and EOF that it has been flushed
        // dry. Both are the normal way out of this loop.
        if (error == AVERROR(EAGAIN) || error == AVERROR_EOF)
            return true;
        if (error < 0)
        {
            // A decoding error costs this packet, not the file: it is counted, and DecodeFrom goes
            // on with the next packet and reports the count at the end.
            ++decoding->damagedPackets;
            return true;
        }
        AVFrame* frame = decoding->frame;
        // The resampler and the sink were both set up for the format announced to `start`, so a
        // frame with another rate or channel count cannot be passed on.
        if (frame->sample_rate != format.sampleRate || frame->ch_layout.nb_channels != format.channels)
        {
            outcome->problem = "the sample format changes within the stream";
            return false;
        }
        // This is an upper bound on the frames that the conversion can yield. The block is sized
        // by it and `made` tells how many are real: room for 4096 stereo frames takes 8192 floats.
        int room = swr_get_out_samples(decoding->resampler, frame->nb_samples);
        if (room < 0)
        {
            outcome->problem = "the samples cannot be converted";
            return false;
        }
        decoding->block.resize(static_cast<std::size_t>(room) * static_cast<std::size_t>(format.channels));
        // Interleaved output has a single plane, so one pointer is enough however many channels
        // there are.
        std::uint8_t* out = reinterpret_cast<std::uint8_t*>(decoding->block.data());
        int made = swr_convert(decoding->resampler, &out, room, const_cast<const std::uint8_t**>(frame->extended_data),
                               frame->nb_samples);
        // The conversion reads the frame's own buffers, so they may be released only after it.
        av_frame_unref(frame);
        if (made < 0)
        {
            outcome->problem = ErrorText("the samples cannot be converted", made);
            return false;
        }
        outcome->framesDecoded += made;
        if (made > 0)
            decoding->sink->block(decoding->block.data(), static_cast<std::size_t>(made));
    }
}

std::string Shortfall(const DecodeOutcome& outcome)
{
    // The rate is a safe divisor here, because DecodeFrom returns before any decoding when it is
    // not positive.
    double rate = outcome.stream.format.sampleRate;
    double missing = static_cast<double>(outcome.stream.expectedFrames - outcome.framesDecoded) / rate;
    // An unknown length, held as 0, can prove no shortfall. At 44100 Hz with 441000 frames
    // expected and 396900 decoded, 1.0 s is missing, more than the 0.2 s allowed, and the text
    // reads "truncated: 9.0 of 10.0 s decoded".
    if (outcome.stream.expectedFrames <= 0 || missing <= DECODER_SHORTFALL_SECONDS)
        return std::string();
    char text[160];
    std::snprintf(text, sizeof text, "truncated: %.1f of %.1f s decoded",
                  static_cast<double>(outcome.framesDecoded) / rate, static_cast<double>(outcome.stream.expectedFrames) / rate);
    return text;
}

// Opens the container on `io`, finds its audio stream, tells the sink, and
// decodes it to the end if the sink wants it.
DecodeOutcome DecodeFrom(AVIOContext* io, const DecodeSink& sink)
{
    DecodeOutcome outcome;
    AVFormatContext* opening = avformat_alloc_context();
    if (opening == nullptr)
    {
        outcome.problem = "out of memory";
        return outcome;
    }
    // The container uses `io` without owning it: closing the container leaves it alone, and the
    // caller frees it after this function has returned.
    opening->pb = io;
    opening->flags |= AVFMT_FLAG_CUSTOM_IO;
    opening->io_open = RefuseFurtherFiles;
    AVDictionary* options = nullptr;
    av_dict_set(&options, "format_whitelist", DECODER_CONTAINERS, 0);
    // On failure this call frees the context itself, which is why the owning pointer is made only
    // after the check.
    int error = avformat_open_input(&opening, nullptr, nullptr, &options);
    av_dict_free(&options);
    if (error < 0)
    {
        // A container outside the whitelist comes back as EINVAL, and data that no demuxer
        // recognises as INVALIDDATA, so both get the same plain wording.
        outcome.problem = error == AVERROR_INVALIDDATA || error == AVERROR(EINVAL)
                              ? "not an audio file in a known format"
                              : ErrorText("cannot be opened", error);
        return outcome;
    }
    std::unique_ptr<AVFormatContext, FormatFree> container(opening);
    error = avformat_find_stream_info(container.get(), nullptr);
    if (error < 0)
    {
        outcome.problem = ErrorText("the streams cannot be read", error);
        return outcome;
    }
    const AVCodec* decoder = nullptr;
    int index = av_find_best_stream(container.get(), AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (index < 0 && index != AVERROR_DECODER_NOT_FOUND)
    {
        outcome.problem = "no audio stream";
        return outcome;
    }
    // There is an audio stream but no decoder for it. Searching again without asking for a decoder
    // finds its index, so that the container, the codec and the lossy flag are still filled in
    // before the return below.
    if (index < 0)
        index = av_find_best_stream(container.get(), AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    AVStream* stream = container->streams[index];
    AVCodecParameters* parameters = stream->codecpar;
    outcome.stream.container = container->iformat->name;
    outcome.stream.codec = avcodec_get_name(parameters->codec_id);
    outcome.stream.lossyCodec = CodecIsOnlyLossy(parameters->codec_id);
    if (decoder == nullptr)
    {
        outcome.problem = "no decoder for its codec " + outcome.stream.codec;
        return outcome;
    }
    std::unique_ptr<AVCodecContext, CodecFree> codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), parameters) < 0)
    {
        outcome.problem = "out of memory";
        return outcome;
    }
    codec->thread_count = 1; // one file is one worker's work
    error = avcodec_open2(codec.get(), decoder, nullptr);
    if (error < 0)
    {
        outcome.problem = ErrorText("the decoder cannot start", error);
        return outcome;
    }
    AudioFormat& format = outcome.stream.format;
    format.sampleRate = codec->sample_rate;
    format.channels = codec->ch_layout.nb_channels;
    // Header values are checked before anything relies on them: the rate is later a divisor, and
    // the channel count multiplies the block size.
    if (format.sampleRate <= 0 || format.sampleRate > DECODER_RATE_MAX || format.channels < 1 ||
        format.channels > DECODER_CHANNELS_MAX)
    {
        outcome.problem = "implausible sample rate or channel count";
        return outcome;
    }
    format.bitsPerSample = SourceBits(codec.get(), parameters);
    format.isFloat = IsFloatFormat(codec->sample_fmt);
    // A length guessed from the bit rate (raw MP3 or AAC streams) says
    // nothing of where the stream should end.
    if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0 &&
        container->duration_estimation_method != AVFMT_DURATION_FROM_BITRATE)
        outcome.stream.expectedFrames = av_rescale_q(stream->duration, stream->time_base, AVRational{1, format.sampleRate});
    outcome.stream.bitRate = parameters->bit_rate > 0 ? parameters->bit_rate : std::max<int64_t>(0, container->bit_rate);
    // Set before the sink is asked, so a sink that declines the samples leaves an opened outcome
    // with no problem and 0 frames decoded. The shortfall test is not reached then.
    outcome.opened = true;
    if (!sink.start(outcome.stream))
        return outcome;

    SwrContext* making = nullptr;
    // Rate and channel layout are the same on both sides; only the sample format changes, from the
    // decoder's own to interleaved float.
    if (swr_alloc_set_opts2(&making, &codec->ch_layout, AV_SAMPLE_FMT_FLT, format.sampleRate, &codec->ch_layout,
                            codec->sample_fmt, format.sampleRate, 0, nullptr) < 0 ||
        swr_init(making) < 0)
    {
        // The owning pointer has not taken over yet, so a context that was allocated but failed to
        // start is freed by hand.
        swr_free(&making);
        outcome.problem = "the samples cannot be converted";
        return outcome;
    }
    std::unique_ptr<SwrContext, ResamplerFree> resampler(making);
    std::unique_ptr<AVPacket, PacketFree> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFree> frame(av_frame_alloc());
    if (!packet || !frame)
    {
        outcome.problem = "out of memory";
        return outcome;
    }
    Decoding decoding = {codec.get(), resampler.get(), frame.get(), &sink, &outcome, {}, 0};
    bool going = true;
    while (going)
    {
        // Packets of all the container's streams arrive here, cover pictures included. Those of
        // other streams are skipped, but every packet is released at the end of the turn.
        error = av_read_frame(container.get(), packet.get());
        if (error == AVERROR_EOF)
            break;
        if (error < 0)
        {
            outcome.problem = ErrorText("read error", error);
            break;
        }
        if (packet->stream_index == index)
        {
            int sent = avcodec_send_packet(codec.get(), packet.get());
            if (sent < 0 && sent != AVERROR(EAGAIN))
                ++decoding.damagedPackets;
            // Draining after every packet makes room in the decoder for the next one.
            going = DrainDecoder(&decoding);
        }
        av_packet_unref(packet.get());
    }
    // After a clean end, an empty packet tells the decoder to give up the frames it still holds;
    // without it the last ones would be lost and could count as a shortfall. A read error or a
    // refused format skips this and keeps its own message.
    if (going && outcome.problem.empty())
    {
        avcodec_send_packet(codec.get(), nullptr);
        DrainDecoder(&decoding);
    }
    // A file cut short also ends in a broken packet: the shortfall says more.
    if (outcome.problem.empty())
        outcome.problem = Shortfall(outcome);
    if (outcome.problem.empty() && decoding.damagedPackets > 0)
    {
        char text[120];
        std::snprintf(text, sizeof text, "damaged: %d packet(s) could not be decoded", decoding.damagedPackets);
        outcome.problem = text;
    }
    return outcome;
}

AVIOContext* MakeIo(void* opaque, int (*read)(void*, std::uint8_t*, int), std::int64_t (*seek)(void*, std::int64_t, int))
{
    unsigned char* buffer = static_cast<unsigned char*>(av_malloc(DECODER_IO_BUFFER));
    if (buffer == nullptr)
        return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, DECODER_IO_BUFFER, 0, opaque, read, nullptr, seek);
    // The context takes over the buffer only when it was created; otherwise it is still ours to
    // free.
    if (io == nullptr)
        av_free(buffer);
    return io;
}

} // namespace

void SilenceDecoderLog()
{
    // The level is global to the process, so it covers the decoders of all worker threads.
    av_log_set_level(AV_LOG_QUIET);
}

DecodeOutcome DecodeAudioBytes(const unsigned char* bytes, std::size_t size, const DecodeSink& sink)
{
    // Declared before `io` and so destroyed after it: the context holds a pointer to this source
    // for as long as it lives.
    MemorySource source = {bytes, size, 0};
    std::unique_ptr<AVIOContext, IoContextFree> io(MakeIo(&source, ReadMemory, SeekMemory));
    if (!io)
    {
        DecodeOutcome outcome;
        outcome.problem = "out of memory";
        return outcome;
    }
    return DecodeFrom(io.get(), sink);
}

DecodeOutcome DecodeAudioFile(const std::string& path, const DecodeSink& sink)
{
    DecodeOutcome outcome;
    std::unique_ptr<std::FILE, FileClose> file(std::fopen(path.c_str(), "rb"));
    if (!file)
    {
        outcome.problem = std::string("cannot be opened: ") + std::strerror(errno);
        return outcome;
    }
    FileSource source = {file.get(), 0};
    if (fseeko(file.get(), 0, SEEK_END) == 0)
        source.size = static_cast<std::int64_t>(ftello(file.get()));
    // Measuring left the position at the end; the demuxer has to start at the first byte.
    std::rewind(file.get());
    if (source.size == 0)
    {
        outcome.problem = "empty file";
        return outcome;
    }
    // Destruction runs backwards from here: the context goes first, then the source, and the file
    // is closed last.
    std::unique_ptr<AVIOContext, IoContextFree> io(MakeIo(&source, ReadFile, SeekFile));
    if (!io)
    {
        outcome.problem = "out of memory";
        return outcome;
    }
    return DecodeFrom(io.get(), sink);
}
