#pragma once

#include <QObject>
#include <QString>

class QSoundEffect;

namespace varnelo {

// Plays the sound that goes with a desktop notification. On Windows the host program plays it
// through its sound channel (with its own checks of the system's settings); elsewhere Qt
// Multimedia does.
class NotificationSoundPlayer {
public:
    virtual ~NotificationSoundPlayer() = default;
    // Starts the sound of the file at `path` and returns at once; failures are silent.
    virtual void play(const QString &path) = 0;
};

// Qt Multimedia's sound effect over the default audio output.
class QtNotificationSound final : public QObject, public NotificationSoundPlayer {
    Q_OBJECT
public:
    explicit QtNotificationSound(QObject *parent = nullptr);
    void play(const QString &path) override;

private:
    QSoundEffect *m_effect = nullptr; // made at the first sound: it opens the audio output
};

// The name of the program's sound in the support folder.
inline constexpr const char *kNotificationSoundFile = "varnelo_notification_v1.wav";

// Copies the sound `source` (a resource) into `folder` as kNotificationSoundFile, written whole
// (a temporary file, flushed, renamed over the old one); returns its path. A FileError when the
// source cannot be read or the copy cannot be written.
QString installNotificationSound(const QString &source, const QString &folder);

} // namespace varnelo
