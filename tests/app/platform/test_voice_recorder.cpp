// The microphone on a real sound server: PulseAudio in a private session (with_desktop_session.sh)
// whose null sink's monitor is the default input, so that what the test plays there (Arabic speech
// made by espeak-ng) is what the recorder hears. Recordings are read back with the flac tools.
#include "models/app_error.h"
#include "platform/qt_voice_recorder.h"
#include "platform/voice_encoding.h"
#include "support/voice_session.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace varnelo;
using namespace varnelo::test;

namespace {

// Samples of a tone, 16-bit little endian, interleaved.
QByteArray tone(int frames, int channels, double frequency, int sampleRate)
{
    QByteArray bytes(frames * channels * 2, Qt::Uninitialized);
    for (int i = 0; i < frames; ++i) {
        for (int c = 0; c < channels; ++c) {
            const auto value = static_cast<qint16>(
                std::lround(12000 * std::sin(2 * M_PI * frequency * (c + 1) * i / sampleRate) + (i % 7) - 3));
            qToLittleEndian(value, bytes.data() + (i * channels + c) * 2);
        }
    }
    return bytes;
}

} // namespace

class TestVoiceRecorder : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(useSinkMonitorAsMicrophone(), "the sound server is not there"); }

    void flacDecodesToTheSameSamples_data()
    {
        QTest::addColumn<int>("sampleRate");
        QTest::addColumn<int>("channels");
        QTest::addColumn<int>("frames");
        QTest::newRow("speech, one second") << 16000 << 1 << 16000;
        QTest::newRow("a partial last block") << 16000 << 1 << 4096 * 3 + 17;
        QTest::newRow("stereo") << 44100 << 2 << 9000;
        QTest::newRow("no sound at all") << 16000 << 1 << 0;
    }
    void flacDecodesToTheSameSamples()
    {
        QFETCH(int, sampleRate);
        QFETCH(int, channels);
        QFETCH(int, frames);
        QVERIFY(flacEncoderAvailable());
        const QByteArray samples = tone(frames, channels, 440, sampleRate);
        QTemporaryDir folder;
        const QString flac = folder.filePath(QStringLiteral("tone.flac"));
        QFile file(flac);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(encodeFlac(samples, sampleRate, channels));
        file.close();
        const SoundFile decoded = decodeFlac(flac);
        QCOMPARE(decoded.sampleRate, sampleRate);
        QCOMPARE(decoded.channels, channels);
        QCOMPARE(decoded.samples.size(), samples.size());
        QVERIFY(decoded.samples == samples);
        // The WAV form holds the same.
        const QByteArray wav = encodeWav(samples, sampleRate, channels);
        QCOMPARE(wav.mid(44), samples);
        QCOMPARE(qFromLittleEndian<quint32>(wav.constData() + 24), quint32(sampleRate));
    }

    void halfFramesAreRefused()
    {
        QVERIFY_THROWS_EXCEPTION(FileError, encodeFlac(QByteArray(3, 0), 16000, 1));
        QVERIFY_THROWS_EXCEPTION(FileError, encodeWav(QByteArray(6, 0), 16000, 2));
    }

    void recordsWhatTheMicrophoneHears()
    {
        QTemporaryDir folder;
        const QString speech = speakArabic(folder.filePath(QStringLiteral("speech.wav")));
        QVERIFY(!speech.isEmpty());
        const qint64 spokenMs = soundDurationMs(speech);
        QVERIFY(spokenMs > 1000);

        QtVoiceRecorder recorder;
        QVERIFY(recorder.hasPermission());
        QVERIFY(recorder.supports(VoiceRecordingConfig::Encoding::flac));
        QSignalSpy levels(&recorder, &VoiceRecorder::amplitude);
        const QString path = folder.filePath(QStringLiteral("voice.flac"));
        recorder.start({}, path);
        QVERIFY(recorder.isRecording());
        QVERIFY(!QFile::exists(path)); // written whole when it stops
        QVERIFY(playIntoMicrophone(speech));
        // Once the player is done, the sound it played is all in the recorder.
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedMs() >= spokenMs, 20000);
        const std::optional<QString> written = recorder.stop();
        QCOMPARE(written, path);
        QVERIFY(!recorder.isRecording());

        const SoundFile decoded = decodeFlac(path);
        QCOMPARE(decoded.sampleRate, 16000);
        QCOMPARE(decoded.channels, 1);
        const qint64 recordedMs = decoded.samples.size() / 2 * 1000 / 16000;
        QVERIFY2(recordedMs >= spokenMs && recordedMs < spokenMs + 5000, qPrintable(QString::number(recordedMs)));
        QVERIFY2(peak(decoded.samples) > 3000, "the recording is silent");
        // Levels came at a tenth of a second each, the speech among them loud.
        QVERIFY(levels.size() >= spokenMs / 100);
        double loudest = -200;
        for (const QList<QVariant> &level : std::as_const(levels))
            loudest = std::max(loudest, level.first().toDouble());
        QVERIFY2(loudest > -25, qPrintable(QString::number(loudest)));
    }

    void wavWhenAskedForWav()
    {
        QTemporaryDir folder;
        QtVoiceRecorder recorder;
        const QString path = folder.filePath(QStringLiteral("voice.wav"));
        recorder.start({.encoding = VoiceRecordingConfig::Encoding::wav}, path);
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedMs() >= 300, 20000);
        QCOMPARE(recorder.stop(), path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("RIFF"));
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 24), 16000u);
        QCOMPARE(qFromLittleEndian<quint16>(bytes.constData() + 22), quint16(1));
        QCOMPARE(qFromLittleEndian<quint32>(bytes.constData() + 40), quint32(bytes.size() - 44));
    }

    void cancelWritesNothing()
    {
        QTemporaryDir folder;
        QtVoiceRecorder recorder;
        const QString path = folder.filePath(QStringLiteral("voice.flac"));
        QCOMPARE(recorder.stop(), std::nullopt); // nothing recorded yet
        recorder.start({}, path);
        QVERIFY_THROWS_EXCEPTION(FileError, recorder.start({}, path)); // one at a time
        QTRY_VERIFY_WITH_TIMEOUT(recorder.recordedMs() > 0, 20000);
        recorder.cancel();
        QVERIFY(!recorder.isRecording());
        QCOMPARE(recorder.stop(), std::nullopt);
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList());
    }
};

// Qt 6.4's PulseAudio back end now and then crashes in its own teardown at the process's end,
// after every case has reported: the program leaves with the cases' result, skipping that teardown.
int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    TestVoiceRecorder test;
    const int failures = QTest::qExec(&test, argc, argv);
    std::fflush(stdout);
    std::fflush(stderr);
    std::_Exit(failures == 0 ? 0 : 1);
}
#include "test_voice_recorder.moc"
