/*
 * Records from the default microphone by pulling raw samples into a buffer, measuring peak levels
 * on the way, and encoding the buffer when the recording stops. start() opens the input, whose
 * readyRead drives takeSamples(). stop(), cancel(), a failed start and a device error all end in
 * finish(), which releases the input and clears the buffer. m_recording tells these paths whether
 * there is anything to end, so finish() may be called at any time.
 */
#include "platform/qt_voice_recorder.h"

#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "platform/voice_encoding.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSource>
#include <QMediaDevices>
#include <QSettings>
#include <QtEndian>

#include <cmath>

namespace varnelo {

namespace {

constexpr int kBytesPerSample = 2;
constexpr int kLevelsPerSecond = 10;
constexpr double kSilenceDecibels = -160.0;

} // namespace

QtVoiceRecorder::QtVoiceRecorder(QObject *parent) : VoiceRecorder(parent)
{
}

QtVoiceRecorder::~QtVoiceRecorder()
{
    // The audio source is never deleted, so a recording still running has to be stopped here or it
    // would outlive the recorder.
    cancel();
}

bool QtVoiceRecorder::hasPermission() const
{
#ifdef Q_OS_WIN
    // The privacy setting "Let apps access your microphone": a denial gives silence, not an error.
    const QSettings consent(
        QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\"
                       "ConsentStore\\microphone"),
        QSettings::NativeFormat);
    // A missing value reads as an empty string and counts as permission; only an explicit denial
    // returns false.
    return consent.value(QStringLiteral("Value")).toString() != QLatin1String("Deny");
#else
    return true;
#endif
}

bool QtVoiceRecorder::supports(VoiceRecordingConfig::Encoding encoding) const
{
    return encoding == VoiceRecordingConfig::Encoding::wav || flacEncoderAvailable();
}

void QtVoiceRecorder::start(const VoiceRecordingConfig &config, const QString &path)
{
    const QString refused = QStringLiteral("تعذّر فتح الميكروفون.");
    // Checked before any member changes, so a refused start leaves a running recording as it was.
    if (m_recording || !supports(config.encoding))
        throw FileError(refused);
    QAudioFormat format;
    format.setSampleRate(config.sampleRate);
    format.setChannelCount(config.channels);
    format.setSampleFormat(QAudioFormat::Int16);
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull() || !device.isFormatSupported(format))
        throw FileError(refused);
    m_config = config;
    m_path = path;
    m_samples.clear();
    // finish() does not reset the measuring counters, so each recording has to start them at zero.
    m_measuredBytes = 0;
    m_levelFrames = 0;
    m_levelPeak = 0;
    // One input per device and format, started again for each recording: Qt 6.4's PulseAudio
    // input crashes now and then when one is destroyed after it was stopped, so a recorder keeps
    // its input until the program ends.
    if (!m_source || m_device != device || m_source->format() != format) {
        if (m_source)
            m_source->disconnect(this);
        m_source = new QAudioSource(device, format); // deliberately never deleted, see above
        m_device = device;
        connect(m_source, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
            // finish() clears m_recording before it stops the source, so a requested stop is not
            // reported as a failure. Here it runs before the signal, so listeners find the
            // recorder idle.
            if (m_recording && state == QAudio::StoppedState && m_source->error() != QAudio::NoError) {
                finish();
                Q_EMIT failed();
            }
        });
    }
    // Set before the source starts, because finish() does nothing without it and could not clean
    // up after a failed start.
    m_recording = true;
    m_input = m_source->start();
    if (!m_input || m_source->error() != QAudio::NoError) {
        finish();
        throw FileError(refused);
    }
    connect(m_input, &QIODevice::readyRead, this, &QtVoiceRecorder::takeSamples);
}

void QtVoiceRecorder::takeSamples()
{
    if (!m_input)
        return;
    m_samples.append(m_input->readAll());
    // Whole frames only: a read may end inside a sample, which the next read completes.
    const int frameBytes = kBytesPerSample * m_config.channels;
    // With stereo, a frame is 4 bytes: of 10 buffered bytes, 8 are measured now and 2 wait for the
    // next read.
    const qsizetype whole = m_samples.size() - m_samples.size() % frameBytes;
    const auto *data = reinterpret_cast<const uchar *>(m_samples.constData());
    // At 16000 Hz a level covers 1600 frames.
    const qint64 framesPerLevel = m_config.sampleRate / kLevelsPerSecond;
    QList<double> levels;
    for (; m_measuredBytes < whole; m_measuredBytes += frameBytes) {
        for (int channel = 0; channel < m_config.channels; ++channel) {
            // Widened to int first, since the magnitude of -32768 does not fit in 16 bits.
            const int value
                = std::abs(int(qFromLittleEndian<qint16>(data + m_measuredBytes + channel * kBytesPerSample)));
            m_levelPeak = std::max(m_levelPeak, value);
        }
        // The frame count and the peak are members, so one level can span several reads.
        if (++m_levelFrames < framesPerLevel)
            continue;
        // The logarithm of zero is minus infinity, hence the fixed value for silence. A peak of
        // 16384 gives about -6 dB and 32768 gives 0.
        const double decibels = m_levelPeak == 0 ? kSilenceDecibels : 20.0 * std::log10(m_levelPeak / 32768.0);
        m_levelFrames = 0;
        m_levelPeak = 0;
        levels.append(decibels);
    }
    // Told once the samples are counted: a listener may end the recording.
    QPointer<QtVoiceRecorder> self(this);
    for (const double decibels : std::as_const(levels)) {
        // A listener may also delete the recorder, so the guarded pointer is tested before any
        // member is read.
        if (!self || !m_recording)
            return;
        Q_EMIT amplitude(decibels);
    }
}

qint64 QtVoiceRecorder::recordedMs() const
{
    if (!m_recording)
        return 0;
    // 48000 bytes of mono are 24000 frames, which at 16000 Hz make 1500 ms. Multiplying before
    // dividing keeps the fraction of a second.
    const qint64 frames = m_samples.size() / (kBytesPerSample * m_config.channels);
    return frames * 1000 / m_config.sampleRate;
}

std::optional<QString> QtVoiceRecorder::stop()
{
    if (!m_recording)
        return std::nullopt;
    // Collects what the input still holds, since finish() drops the device.
    takeSamples();
    const int frameBytes = kBytesPerSample * m_config.channels;
    // Copied out before finish() clears the members. An incomplete last frame is cut off, because
    // the encoders reject one.
    QByteArray samples = m_samples.left(m_samples.size() - m_samples.size() % frameBytes);
    const VoiceRecordingConfig config = m_config;
    const QString path = m_path;
    // Frees the microphone before encoding, so it is released even when encoding or writing fails.
    finish();
    try {
        const QByteArray file = config.encoding == VoiceRecordingConfig::Encoding::flac
            ? encodeFlac(samples, config.sampleRate, config.channels)
            : encodeWav(samples, config.sampleRate, config.channels);
        writeFileAtomically(path, file);
    } catch (const FileError &) {
        return std::nullopt;
    }
    return path;
}

void QtVoiceRecorder::cancel()
{
    finish();
}

void QtVoiceRecorder::finish()
{
    if (!m_recording)
        return;
    // Cleared first, so the state change caused by stop() below is ignored by the handler set in
    // start().
    m_recording = false;
    if (m_input)
        disconnect(m_input, nullptr, this, nullptr);
    m_source->stop();
    m_input = nullptr;
    m_samples.clear();
    m_path.clear();
}

} // namespace varnelo
