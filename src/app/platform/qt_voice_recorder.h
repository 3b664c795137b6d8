#pragma once

#include "platform/voice_recorder.h"

#include <QAudioDevice>
#include <QByteArray>
#include <QPointer>

class QAudioSource;
class QIODevice;

namespace varnelo {

// The default audio input through Qt Multimedia. The samples are kept in memory while recording
// (16-bit, about 32 KB a second at 16 kHz mono) and encoded and written whole when it stops.
class QtVoiceRecorder final : public VoiceRecorder {
    Q_OBJECT
public:
    explicit QtVoiceRecorder(QObject *parent = nullptr);
    ~QtVoiceRecorder() override;

    bool hasPermission() const override;
    bool supports(VoiceRecordingConfig::Encoding encoding) const override;
    void start(const VoiceRecordingConfig &config, const QString &path) override;
    std::optional<QString> stop() override;
    void cancel() override;
    bool isRecording() const override { return m_recording; }
    qint64 recordedMs() const override;

private:
    void takeSamples();
    void finish();

    VoiceRecordingConfig m_config;
    QString m_path;
    QAudioSource *m_source = nullptr; // kept for the next recording
    QAudioDevice m_device;
    bool m_recording = false;
    QPointer<QIODevice> m_input;
    QByteArray m_samples;
    qsizetype m_measuredBytes = 0; // the samples already counted into the levels
    qint64 m_levelFrames = 0; // frames counted into the level being measured
    int m_levelPeak = 0;
};

} // namespace varnelo
