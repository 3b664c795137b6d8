/*
 * Turns raw 16-bit samples into a complete FLAC or WAV file held in memory. Both encoders first
 * pass their input through checkSamples(), so the later arithmetic can rely on whole frames. WAV
 * is a fixed header followed by the samples as they are. FLAC goes through libFLAC's stream
 * encoder, whose write, seek and tell callbacks work on a MemoryStream as if it were a file.
 */
#include "platform/voice_encoding.h"

#include "models/app_error.h"

#include <QtEndian>

#include <cstring>
#include <memory>
#include <vector>

#ifdef VARNELO_HAVE_FLAC
#include <FLAC/stream_encoder.h>
#endif

namespace varnelo {

namespace {

constexpr int kBytesPerSample = 2;

void checkSamples(QByteArrayView samples, int sampleRate, int channels)
{
    // The rate and channel tests come first, so the remainder never divides by zero. Six bytes of
    // stereo leave a remainder of 2 and are refused; an empty recording passes.
    if (sampleRate <= 0 || channels <= 0 || samples.size() % (kBytesPerSample * channels) != 0)
        throw FileError(QStringLiteral("تسجيل صوتي غير صالح."));
}

#ifdef VARNELO_HAVE_FLAC

// The encoder writes into memory and comes back to the start to complete the stream's header.
struct MemoryStream {
    QByteArray bytes;
    // Where the next write lands; it lies before the end of the bytes after a seek back.
    qsizetype position = 0;
};

FLAC__StreamEncoderWriteStatus writeBytes(
    const FLAC__StreamEncoder *, const FLAC__byte buffer[], size_t count, uint32_t, uint32_t, void *data)
{
    auto &stream = *static_cast<MemoryStream *>(data);
    const auto size = static_cast<qsizetype>(count);
    // Grows only when a write passes the end, so rewriting the header in place keeps the audio
    // behind it.
    if (stream.position + size > stream.bytes.size())
        stream.bytes.resize(stream.position + size);
    std::memcpy(stream.bytes.data() + stream.position, buffer, count);
    stream.position += size;
    return FLAC__STREAM_ENCODER_WRITE_STATUS_OK;
}

FLAC__StreamEncoderSeekStatus seekTo(const FLAC__StreamEncoder *, FLAC__uint64 offset, void *data)
{
    auto &stream = *static_cast<MemoryStream *>(data);
    // The exact end is a valid position for appending; anything beyond it would leave a gap.
    if (offset > static_cast<FLAC__uint64>(stream.bytes.size()))
        return FLAC__STREAM_ENCODER_SEEK_STATUS_ERROR;
    stream.position = static_cast<qsizetype>(offset);
    return FLAC__STREAM_ENCODER_SEEK_STATUS_OK;
}

// Together with seekTo(), this lets the encoder find its way back to the header.
FLAC__StreamEncoderTellStatus tellPosition(const FLAC__StreamEncoder *, FLAC__uint64 *offset, void *data)
{
    *offset = static_cast<FLAC__uint64>(static_cast<MemoryStream *>(data)->position);
    return FLAC__STREAM_ENCODER_TELL_STATUS_OK;
}

struct EncoderDeleter {
    // Frees the encoder on every way out of encodeFlac(), exceptions included.
    void operator()(FLAC__StreamEncoder *encoder) const { FLAC__stream_encoder_delete(encoder); }
};

#endif

} // namespace

bool flacEncoderAvailable()
{
#ifdef VARNELO_HAVE_FLAC
    return true;
#else
    return false;
#endif
}

QByteArray encodeFlac(QByteArrayView samples, int sampleRate, int channels)
{
    // Runs in builds without FLAC too, so bad input gives the same error in both.
    checkSamples(samples, sampleRate, channels);
#ifdef VARNELO_HAVE_FLAC
    const QString refused = QStringLiteral("تعذّر ترميز التسجيل الصوتي.");
    std::unique_ptr<FLAC__StreamEncoder, EncoderDeleter> encoder(FLAC__stream_encoder_new());
    if (!encoder)
        throw FileError(refused);
    const auto frames = static_cast<FLAC__uint64>(samples.size() / (kBytesPerSample * channels));
    FLAC__StreamEncoder *flac = encoder.get();
    // Each setter runs only if the ones before it succeeded, so a single test below covers them
    // all.
    bool set = FLAC__stream_encoder_set_channels(flac, static_cast<uint32_t>(channels));
    set = set && FLAC__stream_encoder_set_bits_per_sample(flac, 16);
    set = set && FLAC__stream_encoder_set_sample_rate(flac, static_cast<uint32_t>(sampleRate));
    // The level trades encoding time for size; FLAC is lossless, so the samples are unaffected.
    set = set && FLAC__stream_encoder_set_compression_level(flac, 5);
    set = set && FLAC__stream_encoder_set_total_samples_estimate(flac, frames);
    MemoryStream stream;
    if (!set
        || FLAC__stream_encoder_init_stream(flac, writeBytes, seekTo, tellPosition, nullptr, &stream)
            != FLAC__STREAM_ENCODER_INIT_STATUS_OK)
        throw FileError(refused);
    // The encoder takes each sample widened to 32 bits, a block at a time.
    constexpr qsizetype kBlockFrames = 4096;
    // Holds every channel of a block: 8192 values for stereo.
    std::vector<FLAC__int32> block(static_cast<size_t>(kBlockFrames * channels));
    const auto *bytes = reinterpret_cast<const uchar *>(samples.data());
    const auto total = static_cast<qsizetype>(frames);
    for (qsizetype done = 0; done < total;) {
        // The last block may be shorter: 10000 frames go in as 4096, 4096 and 1808.
        const qsizetype count = std::min(kBlockFrames, total - done);
        const qsizetype values = count * channels;
        // Frames already done are scaled to values and then to bytes: in stereo, with 4096 frames
        // done, value 1 is read from byte 16386.
        for (qsizetype i = 0; i < values; ++i)
            block[static_cast<size_t>(i)] = qFromLittleEndian<qint16>(bytes + (done * channels + i) * kBytesPerSample);
        if (!FLAC__stream_encoder_process_interleaved(flac, block.data(), static_cast<uint32_t>(count)))
            throw FileError(refused);
        done += count;
    }
    // Flushes the last audio and completes the header, so the bytes are a whole file only after
    // this succeeds.
    if (!FLAC__stream_encoder_finish(flac))
        throw FileError(refused);
    return stream.bytes;
#else
    throw FileError(QStringLiteral("ترميز FLAC غير متوفر في هذه النسخة."));
#endif
}

QByteArray encodeWav(QByteArrayView samples, int sampleRate, int channels)
{
    checkSamples(samples, sampleRate, channels);
    const auto dataSize = static_cast<quint32>(samples.size());
    QByteArray file;
    // The header takes 44 bytes: 12 for RIFF and WAVE, 24 for the format chunk and 8 for the data
    // chunk's name and size.
    file.reserve(44 + samples.size());
    // RIFF numbers are little-endian, so the bytes are ordered explicitly whatever the processor's
    // own order.
    const auto add32 = [&file](quint32 value) {
        char bytes[4];
        qToLittleEndian(value, bytes);
        file.append(bytes, 4);
    };
    const auto add16 = [&file](quint16 value) {
        char bytes[2];
        qToLittleEndian(value, bytes);
        file.append(bytes, 2);
    };
    // Bytes in one frame: 2 for mono, 4 for stereo.
    const auto blockAlign = static_cast<quint16>(channels * kBytesPerSample);
    file.append("RIFF", 4);
    // Counts everything after this field: 32000 bytes of sound give 32036.
    add32(36 + dataSize);
    file.append("WAVEfmt ", 8);
    add32(16); // the format chunk's size
    add16(1); // PCM
    add16(static_cast<quint16>(channels));
    add32(static_cast<quint32>(sampleRate));
    // Bytes per second: 16000 Hz mono gives 32000.
    add32(static_cast<quint32>(sampleRate) * blockAlign);
    add16(blockAlign);
    // Bits per sample, matching kBytesPerSample.
    add16(16);
    file.append("data", 4);
    add32(dataSize);
    // The samples are already little-endian and interleaved as WAV needs, so they are copied
    // unchanged.
    file.append(samples.data(), samples.size());
    return file;
}

} // namespace varnelo
