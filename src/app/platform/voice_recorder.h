#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace varnelo {

// How a recording is made: the assistant records mono speech at 16 kHz, FLAC where the encoder is
// there, WAV otherwise.
struct VoiceRecordingConfig {
    enum class Encoding { flac, wav };
    Encoding encoding = Encoding::flac;
    int sampleRate = 16000;
    int channels = 1;
    int bitRate = 128000; // a ceiling for lossy encoders; FLAC and WAV keep every sample
    bool autoGain = false;
    bool echoCancel = false;
    bool noiseSuppress = false;
};

// The microphone: records to a file, reporting the input's level as it goes. One recording at a
// time; start() over a running one fails.
class VoiceRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Whether the system lets the program use the microphone.
    virtual bool hasPermission() const = 0;
    // Whether recordings can be encoded as `encoding`.
    virtual bool supports(VoiceRecordingConfig::Encoding encoding) const = 0;
    // Starts recording into `path` (the file is complete once stop() returns it). Throws
    // FileError when the microphone cannot be opened.
    virtual void start(const VoiceRecordingConfig &config, const QString &path) = 0;
    // Ends the recording and writes its file whole; its path, or nothing when there was no
    // recording or the file could not be written.
    virtual std::optional<QString> stop() = 0;
    // Ends the recording without a file.
    virtual void cancel() = 0;
    virtual bool isRecording() const = 0;
    // The sound taken so far in this recording, in milliseconds.
    virtual qint64 recordedMs() const = 0;

Q_SIGNALS:
    // The input's peak level over the latest tenth of a second, in dB of full scale (0 is the
    // loudest, silence goes towards -160).
    void amplitude(double decibels);
    // The input stopped by itself (the device went away or failed); the recording is cancelled.
    void failed();
};

} // namespace varnelo
