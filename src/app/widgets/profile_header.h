#pragma once

#include "ui/theme.h"

#include <QAbstractButton>
#include <QCoroTask>
#include <QImage>
#include <QVariantMap>

#include <functional>
#include <optional>

class QGraphicsOpacityEffect;
class QLabel;
class QTimer;

namespace varnelo {

class ProfileBackend;

// A round picture: the image, else the first letter of the name, else a person icon.
class ProfileAvatar : public QWidget {
    Q_OBJECT
public:
    explicit ProfileAvatar(int diameter, QWidget *parent = nullptr);
    void setImage(const QImage &image);
    void setInitial(const QString &initial);
    void applyTheme(const Theme &theme);
    bool showsImage() const { return !m_image.isNull(); }
    QString initial() const { return m_initial; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage m_image;
    QString m_initial;
    QColor m_ground, m_ink;
};

// Reads a picture file for a circle of `diameter` off the UI thread; a null image when it cannot.
QCoro::Task<QImage> loadAvatarImage(QString file, int diameter);

// The greeting at the top of the notebooks tab: the picture, the name and a line that changes
// every 35 s. The whole header is one button that opens the profile screen.
class ProfileHeader : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kAvatarSize = 46;
    static constexpr int kRotationMs = 35'000;
    static constexpr int kFadeMs = 550;
    static constexpr auto kProfileWait = std::chrono::seconds(6);
    static constexpr auto kPictureWait = std::chrono::seconds(6);

    // `backend` may be null (a local build): the header then greets without a name.
    ProfileHeader(ProfileBackend *backend, const Theme &theme, QWidget *parent = nullptr);

    void applyTheme(const Theme &theme);
    // The profile it greets from now on (the screenshots show a sample trader's).
    void setBackend(ProfileBackend *backend) { m_backend = backend; }
    // Whether a click or Enter opens the profile: only while somebody is signed in.
    bool opensProfile() const { return m_opensProfile; }
    // Shows the stored picture and the cached profile, then the backend's profile and Google's
    // picture. A newer load, or another user, drops an older one.
    QCoro::Task<> reload();
    // Loads again when the signed-in user is not the one shown (a sign-in, a switch of account).
    void followUser();
    // The local hour the greetings follow (tests give their own).
    void setHourSource(std::function<int()> hour) { m_hour = std::move(hour); }
    // The next line of the rotation, as the 35-second timer shows it.
    void rotate();

    QString name() const { return m_name; }
    QString greeting() const;
    int counter() const { return m_counter; }
    ProfileAvatar *avatar() const { return m_avatar; }
    bool loading() const { return m_loading; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool hitButton(const QPoint &pos) const override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    void setOpensProfile(bool opens);
    QCoro::Task<> loadFor(int generation, QString userId);
    void showProfile(const std::optional<QVariantMap> &profile);
    QCoro::Task<> showPicture(std::optional<QString> file);
    void showGreeting(bool animate);
    void followApplicationState(Qt::ApplicationState state);

    ProfileBackend *m_backend;
    Theme m_theme;
    std::function<int()> m_hour;
    QString m_name;
    QString m_fullName; // the auth metadata's, while no display name is known
    std::optional<QString> m_shownUser; // whose profile the last load was for
    int m_counter = 0;
    int m_generation = 0;
    bool m_loading = false;
    bool m_opensProfile = false;
    ProfileAvatar *m_avatar;
    QLabel *m_nameLabel;
    QLabel *m_greeting;
    QGraphicsOpacityEffect *m_fade;
    QTimer *m_rotation;
};

} // namespace varnelo
