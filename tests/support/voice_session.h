#pragma once

// The sound server of with_desktop_session.sh as a microphone: its null sink's monitor is made the
// default input, and speech played to the sink is what a recorder hears.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QtEndian>

namespace varnelo::test {

inline bool runTool(const QString &program, const QStringList &arguments, int ms = 30000)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(ms) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        qWarning("%s failed: %s", qPrintable(program), process.readAllStandardError().constData());
        return false;
    }
    return true;
}

// A source over the sink's monitor made the default input (Qt lists no monitors among the inputs).
// Must run before Qt Multimedia lists the devices.
inline bool useSinkMonitorAsMicrophone()
{
    const QString microphone = QStringLiteral("varnelo_microphone");
    return runTool(QStringLiteral("pactl"),
               {QStringLiteral("load-module"), QStringLiteral("module-remap-source"),
                   QStringLiteral("source_name=") + microphone, QStringLiteral("master=varnelo_test.monitor")})
        && runTool(QStringLiteral("pactl"), {QStringLiteral("set-default-source"), microphone});
}

// A sentence of Arabic speech as a WAV file at `path` (empty when espeak-ng failed).
inline QString speakArabic(const QString &path, const QString &words = QStringLiteral("سجّل لإبراهيم مئتين وخمسين ألف"))
{
    return runTool(QStringLiteral("espeak-ng"),
               {QStringLiteral("-v"), QStringLiteral("ar"), QStringLiteral("-w"), path, words})
        ? path
        : QString();
}

// A 16-bit PCM WAV file's format and samples.
struct SoundFile {
    int sampleRate = 0;
    int channels = 0;
    QByteArray samples;
};

inline SoundFile readWav(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    SoundFile sound;
    // Chunks after "RIFF....WAVE": "fmt " then "data", perhaps others between.
    for (qsizetype at = 12; at + 8 <= bytes.size();) {
        const QByteArray id = bytes.mid(at, 4);
        auto size = static_cast<qsizetype>(qFromLittleEndian<quint32>(bytes.constData() + at + 4));
        if (id == "fmt ") {
            sound.channels = qFromLittleEndian<quint16>(bytes.constData() + at + 10);
            sound.sampleRate = static_cast<int>(qFromLittleEndian<quint32>(bytes.constData() + at + 12));
        } else if (id == "data") {
            // A stream written as it was made may leave the size open.
            if (size == 0 || size == 0xFFFFFFFF || at + 8 + size > bytes.size())
                size = bytes.size() - at - 8;
            sound.samples = bytes.mid(at + 8, size);
            break;
        }
        at += 8 + size + (size % 2);
    }
    return sound;
}

inline qint64 soundDurationMs(const QString &wav)
{
    const SoundFile sound = readWav(wav);
    if (sound.sampleRate == 0 || sound.channels == 0)
        return 0;
    return sound.samples.size() / (2 * sound.channels) * 1000 / sound.sampleRate;
}

// A FLAC file decoded by the reference tool.
inline SoundFile decodeFlac(const QString &flac)
{
    const QString wav = flac + QStringLiteral(".decoded.wav");
    if (!runTool(QStringLiteral("flac"),
            {QStringLiteral("-d"), QStringLiteral("-f"), QStringLiteral("-s"), QStringLiteral("-o"), wav, flac}))
        return {};
    SoundFile sound = readWav(wav);
    QFile::remove(wav);
    return sound;
}

inline int peak(const QByteArray &samples)
{
    int loudest = 0;
    for (qsizetype at = 0; at + 1 < samples.size(); at += 2)
        loudest = std::max(loudest, std::abs(int(qFromLittleEndian<qint16>(samples.constData() + at))));
    return loudest;
}

// Plays `wav` into the microphone, at its own pace, and returns once it has all been played.
inline bool playIntoMicrophone(const QString &wav)
{
    return runTool(QStringLiteral("paplay"), {QStringLiteral("--device=varnelo_test"), wav}, 60000);
}

} // namespace varnelo::test
