// Makes the program's notification sound, assets/sounds/varnelo_notification.wav: a soft two-tone
// chime (G5 then C6, each a bell of three decaying partials) as 16-bit mono PCM at 44.1 kHz.
//
// Usage: varnelo-notification-chime OUT.wav

#include <QByteArray>
#include <QFile>
#include <QtEndian>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

namespace {

constexpr int kRate = 44100;
constexpr double kSeconds = 0.9;
constexpr double kPeak = 0.5; // about -6 dBFS: a chime, not an alarm

struct Note {
    double start; // seconds
    double frequency; // Hz
    double gain;
};

// One struck bell: a short rise (no click), then each partial dies away, the higher ones sooner.
double bell(const Note &note, double t)
{
    const double local = t - note.start;
    if (local < 0)
        return 0;
    const double rise = std::min(1.0, local / 0.006);
    struct Partial {
        double ratio, level, decay;
    };
    constexpr Partial partials[] = {{1.0, 1.0, 4.5}, {2.0, 0.35, 7.0}, {3.01, 0.12, 11.0}};
    double sum = 0;
    for (const Partial &p : partials)
        sum += p.level * std::exp(-p.decay * local) * std::sin(2 * std::numbers::pi * note.frequency * p.ratio * local);
    return note.gain * rise * sum;
}

void append16(QByteArray &out, quint16 v)
{
    const quint16 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 2);
}

void append32(QByteArray &out, quint32 v)
{
    const quint32 le = qToLittleEndian(v);
    out.append(reinterpret_cast<const char *>(&le), 4);
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: varnelo-notification-chime OUT.wav\n");
        return 2;
    }
    const Note notes[] = {{0.0, 783.99, 1.0}, {0.16, 1046.50, 0.9}};
    const int frames = int(kSeconds * kRate);
    std::vector<double> samples(frames);
    double loudest = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        double value = 0;
        for (const Note &note : notes)
            value += bell(note, t);
        // The last 60 ms fade to silence, so the file ends on zero.
        value *= std::min(1.0, (kSeconds - t) / 0.06);
        samples[i] = value;
        loudest = std::max(loudest, std::abs(value));
    }

    QByteArray pcm;
    for (const double value : samples)
        append16(pcm, quint16(qint16(std::lround(value / loudest * kPeak * 32767))));
    QByteArray wav("RIFF");
    append32(wav, quint32(36 + pcm.size()));
    wav.append("WAVEfmt ");
    append32(wav, 16);
    append16(wav, 1); // PCM
    append16(wav, 1); // mono
    append32(wav, kRate);
    append32(wav, kRate * 2);
    append16(wav, 2);
    append16(wav, 16);
    wav.append("data");
    append32(wav, quint32(pcm.size()));
    wav.append(pcm);

    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::WriteOnly) || file.write(wav) != wav.size()) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
