#include "widgets/profile_header.h"

#include "app_state/profile_backend.h"
#include "async/on_worker_thread.h"
#include "async/with_timeout.h"
#include "models/profile_greetings.h"
#include "platform/reduced_motion.h"
#include "widgets/elided_label.h"

#include <QGraphicsOpacityEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSvgRenderer>
#include <QTextBoundaryFinder>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace varnelo {

namespace {

const QString kWelcome = QStringLiteral("أهلاً بيك");
const QString kEditProfile = QStringLiteral("تعديل الملف الشخصي، ");
constexpr int kSlide = 8; // how far the new line rises as it fades in

QString firstGrapheme(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, trimmed);
    const qsizetype end = finder.toNextBoundary();
    return trimmed.left(end > 0 ? end : 1);
}

} // namespace

ProfileAvatar::ProfileAvatar(int diameter, QWidget *parent) : QWidget(parent)
{
    setFixedSize(diameter, diameter);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfileAvatar::setImage(const QImage &image)
{
    m_image = image;
    update();
}

void ProfileAvatar::setInitial(const QString &initial)
{
    m_initial = initial;
    update();
}

void ProfileAvatar::applyTheme(const Theme &theme)
{
    m_ground = theme.primary;
    m_ground.setAlphaF(0.16);
    m_ink = theme.primaryInk;
    update();
}

void ProfileAvatar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    const QRectF circle = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath clip;
    clip.addEllipse(circle);
    if (!m_image.isNull()) {
        painter.setClipPath(clip);
        // The picture covers the circle, cut to its middle square.
        const QSize side = m_image.size().scaled(size(), Qt::KeepAspectRatioByExpanding);
        const QRect target(QPoint((width() - side.width()) / 2, (height() - side.height()) / 2), side);
        painter.drawImage(target, m_image);
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_ground);
    painter.drawEllipse(circle);
    if (!m_initial.isEmpty()) {
        QFont font = this->font();
        font.setBold(true);
        font.setPixelSize(height() * 2 / 5);
        painter.setFont(font);
        painter.setPen(m_ink);
        painter.drawText(rect(), Qt::AlignCenter, m_initial);
        return;
    }
    QSvgRenderer person(QStringLiteral(":/icons/form/person.svg"));
    QImage icon(size() * 2 * devicePixelRatioF() / 2, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    {
        QPainter tint(&icon);
        person.render(&tint);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(icon.rect(), m_ink);
    }
    const QRect inner = rect().adjusted(width() / 4, height() / 4, -width() / 4, -height() / 4);
    painter.drawImage(inner, icon);
}

QCoro::Task<QImage> loadAvatarImage(QString file, int diameter)
{
    auto work = [file, diameter] {
        QImageReader reader(file);
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        const int side = diameter * 3; // sharp on a screen of scale 3
        if (full.isValid() && (full.width() > side || full.height() > side))
            reader.setScaledSize(full.scaled(side, side, Qt::KeepAspectRatioByExpanding));
        return reader.read();
    };
    auto reading = onWorkerThread(std::move(work));
    co_return co_await std::move(reading);
}

ProfileHeader::ProfileHeader(ProfileBackend *backend, const Theme &theme, QWidget *parent)
    : QAbstractButton(parent), m_backend(backend), m_theme(theme), m_hour([] { return QTime::currentTime().hour(); }),
      m_counter(QTime::currentTime().second()), m_avatar(new ProfileAvatar(kAvatarSize, this)),
      m_nameLabel(new ElidedLabel(QString(), this)), m_greeting(new ElidedLabel(QString(), this)),
      m_fade(new QGraphicsOpacityEffect(m_greeting)), m_rotation(new QTimer(this))
{
    setObjectName(QStringLiteral("profileHeader"));
    // As wide as the picture and the name: the rest of the row is no part of the button.
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::xs, Spacing::xs, Spacing::xs, Spacing::xs);
    row->setSpacing(Spacing::m);
    row->addWidget(m_avatar, 0, Qt::AlignVCenter);
    auto *lines = new QVBoxLayout;
    lines->setSpacing(0);
    m_nameLabel->setObjectName(QStringLiteral("profileName"));
    m_greeting->setObjectName(QStringLiteral("greeting"));
    for (QLabel *label : {m_nameLabel, m_greeting}) {
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        label->setTextFormat(Qt::PlainText);
        lines->addWidget(label);
    }
    m_fade->setOpacity(1.0);
    m_greeting->setGraphicsEffect(m_fade);
    row->addLayout(lines, 1);

    m_rotation->setInterval(kRotationMs);
    connect(m_rotation, &QTimer::timeout, this, [this] {
        if (isVisible())
            rotate();
    });
    m_rotation->start();
    connect(qApp, &QGuiApplication::applicationStateChanged, this, &ProfileHeader::followApplicationState);

    showProfile(std::nullopt);
    showGreeting(false);
    applyTheme(theme);
    setOpensProfile(false);
}

// The picture, the gap and the longer of the two lines (the lines' own layout hints leave out
// their text: they may be cut).
QSize ProfileHeader::sizeHint() const
{
    const int text = std::max(m_nameLabel->sizeHint().width(), m_greeting->sizeHint().width());
    return {2 * Spacing::xs + kAvatarSize + Spacing::m + text, kAvatarSize + 2 * Spacing::xs};
}

QSize ProfileHeader::minimumSizeHint() const
{
    const int text = std::max(m_nameLabel->minimumSizeHint().width(), m_greeting->minimumSizeHint().width());
    return {2 * Spacing::xs + kAvatarSize + Spacing::m + text, kAvatarSize + 2 * Spacing::xs};
}

void ProfileHeader::setOpensProfile(bool opens)
{
    m_opensProfile = opens;
    setFocusPolicy(opens ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(opens ? Qt::PointingHandCursor : Qt::ArrowCursor);
    if (!opens && hasFocus())
        clearFocus();
    update();
}

bool ProfileHeader::hitButton(const QPoint &pos) const
{
    return m_opensProfile && QAbstractButton::hitButton(pos);
}

void ProfileHeader::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && m_opensProfile && !(event->modifiers() & ~Qt::KeypadModifier) && !event->isAutoRepeat()) {
        click();
        return;
    }
    QAbstractButton::keyPressEvent(event);
}

void ProfileHeader::applyTheme(const Theme &theme)
{
    m_theme = theme;
    m_avatar->applyTheme(theme);
    m_nameLabel->setFont(theme.font(TypeScale::displayLarge, true));
    m_nameLabel->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
    m_greeting->setFont(theme.font(TypeScale::label));
    m_greeting->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    update();
}

void ProfileHeader::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (m_opensProfile && (underMouse() || isDown())) {
        QColor overlay = m_theme.onSurface;
        overlay.setAlphaF(isDown() ? 0.16 : 0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(overlay);
        painter.drawRoundedRect(rect(), Radius::tile, Radius::tile);
    }
    if (hasFocus()) {
        painter.setPen(QPen(m_theme.primaryInk, 2));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), Radius::tile, Radius::tile);
    }
}

QString ProfileHeader::greeting() const
{
    return m_greeting->text();
}

void ProfileHeader::rotate()
{
    ++m_counter;
    showGreeting(true);
}

void ProfileHeader::showGreeting(bool animate)
{
    const QStringList lines = greetingsForHour(m_hour());
    m_greeting->setText(lines.at(m_counter % lines.size()));
    updateGeometry(); // the header is as wide as its longer line
    if (!animate || prefersReducedMotion() || !isVisible())
        return;
    // The new line fades in while it rises into its place.
    auto *group = new QParallelAnimationGroup(this);
    auto *fade = new QPropertyAnimation(m_fade, "opacity", group);
    fade->setDuration(kFadeMs);
    fade->setStartValue(0.0);
    fade->setEndValue(1.0);
    const QPoint place = m_greeting->pos();
    auto *rise = new QPropertyAnimation(m_greeting, "pos", group);
    rise->setDuration(kFadeMs);
    rise->setStartValue(place + QPoint(0, kSlide));
    rise->setEndValue(place);
    rise->setEasingCurve(QEasingCurve::OutCubic);
    group->addAnimation(fade);
    group->addAnimation(rise);
    group->start(QAbstractAnimation::DeleteWhenStopped);
}

void ProfileHeader::showProfile(const std::optional<QVariantMap> &profile)
{
    QString name = profile ? profile->value(QStringLiteral("display_name")).toString().trimmed() : QString();
    if (name.isEmpty())
        name = m_fullName.trimmed();
    if (name.isEmpty())
        name = kWelcome;
    m_name = name;
    m_nameLabel->setText(name);
    m_avatar->setInitial(firstGrapheme(name));
    setAccessibleName(kEditProfile + name);
    setText(name);
    updateGeometry();
}

QCoro::Task<> ProfileHeader::showPicture(std::optional<QString> file)
{
    if (!file)
        co_return;
    QPointer<ProfileHeader> self(this);
    auto loading = loadAvatarImage(*file, kAvatarSize);
    const QImage image = co_await std::move(loading);
    if (self && !image.isNull())
        m_avatar->setImage(image);
}

void ProfileHeader::followApplicationState(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        reload();
}

void ProfileHeader::followUser()
{
    if (!m_backend)
        return;
    const std::optional<ProfileUser> user = m_backend->profileUser();
    if ((user ? std::optional<QString>(user->id) : std::nullopt) != m_shownUser)
        reload();
}

QCoro::Task<> ProfileHeader::reload()
{
    if (!m_backend) {
        setOpensProfile(false);
        co_return;
    }
    const std::optional<ProfileUser> user = m_backend->profileUser();
    m_shownUser = user ? std::optional<QString>(user->id) : std::nullopt;
    setOpensProfile(user.has_value());
    if (!user) {
        m_fullName.clear();
        m_avatar->setImage({});
        showProfile(std::nullopt);
        co_return;
    }
    QPointer<ProfileHeader> self(this);
    const int generation = ++m_generation;
    m_loading = true;
    m_fullName = user->fullName;
    auto loading = loadFor(generation, user->id);
    co_await std::move(loading);
    if (self && self->m_generation == generation)
        self->m_loading = false;
}

QCoro::Task<> ProfileHeader::loadFor(int generation, QString userId)
{
    QPointer<ProfileHeader> self(this);
    ProfileBackend *backend = m_backend;
    // Goes on only while this is the newest load and the same user is signed in.
    auto current = [&self, generation, backend, userId] {
        if (!self || self->m_generation != generation || self->m_backend != backend)
            return false;
        const std::optional<ProfileUser> now = backend->profileUser();
        return now && now->id == userId;
    };
    try {
        auto reading = backend->localProfileAvatar();
        const std::optional<QString> stored = co_await std::move(reading);
        if (!current())
            co_return;
        if (!stored)
            m_avatar->setImage({});
        auto showing = showPicture(stored);
        co_await std::move(showing);
        if (!current())
            co_return;
        auto caching = backend->readCachedProfile(userId);
        std::optional<QVariantMap> profile = co_await std::move(caching);
        if (!current())
            co_return;
        showProfile(profile);
        auto loading = resultWithin(backend->loadProfile(), kProfileWait);
        const std::optional<std::optional<QVariantMap>> loaded = co_await std::move(loading);
        if (!current())
            co_return;
        if (loaded && *loaded) {
            profile = **loaded;
            showProfile(profile);
        }
        auto fetching = resultWithin(backend->cacheSignInAvatar(profile.value_or(QVariantMap())), kPictureWait);
        const std::optional<std::optional<QString>> picture = co_await std::move(fetching);
        if (!current())
            co_return;
        if (picture && *picture) {
            auto shown = showPicture(**picture);
            co_await std::move(shown);
        }
    } catch (const std::exception &) {
        // The next load tries again; what is shown stays.
    }
}

} // namespace varnelo
