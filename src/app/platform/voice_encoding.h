#pragma once

#include <QByteArray>
#include <QByteArrayView>

namespace varnelo {

// Whether this build has the FLAC encoder (libFLAC); without it recordings are WAV files.
bool flacEncoderAvailable();

// Signed 16-bit little-endian samples, interleaved when `channels` > 1, as a whole FLAC file
// (with the stream's length and checksum in its header). Throws FileError when there is no
// encoder or it refuses the sound.
QByteArray encodeFlac(QByteArrayView samples, int sampleRate, int channels);

// The same samples as a whole RIFF/WAVE file of 16-bit PCM.
QByteArray encodeWav(QByteArrayView samples, int sampleRate, int channels);

} // namespace varnelo
