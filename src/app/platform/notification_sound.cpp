#include "platform/notification_sound.h"

#include "models/app_error.h"
#include "platform/atomic_file.h"
#include "platform/bounded_read.h"

#include <QDir>
#include <QSoundEffect>
#include <QUrl>

namespace varnelo {

namespace {

// Far above a chime of a second; a larger file is not the program's sound.
constexpr qsizetype kMaxSoundBytes = 4 * 1024 * 1024;

} // namespace

QtNotificationSound::QtNotificationSound(QObject *parent) : QObject(parent)
{
}

void QtNotificationSound::play(const QString &path)
{
    if (path.isEmpty())
        return;
    if (!m_effect)
        m_effect = new QSoundEffect(this);
    const QUrl source = QUrl::fromLocalFile(path);
    if (m_effect->source() != source)
        m_effect->setSource(source); // a play asked while it loads starts once it is loaded
    else if (m_effect->isPlaying())
        m_effect->stop();
    m_effect->play();
}

QString installNotificationSound(const QString &source, const QString &folder)
{
    const QByteArray bytes = readFileBounded(source, kMaxSoundBytes);
    if (!QDir().mkpath(folder))
        throw FileError(QStringLiteral("تعذر إنشاء المجلد «%1».").arg(QDir::toNativeSeparators(folder)));
    const QString path = QDir(folder).filePath(QString::fromLatin1(kNotificationSoundFile));
    writeFileAtomically(path, bytes);
    return path;
}

} // namespace varnelo
