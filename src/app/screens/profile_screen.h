#pragma once

#include "screens/screen_context.h"

#include <QByteArray>
#include <QCoroTask>
#include <QImage>
#include <QWidget>

#include <chrono>
#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

class BusyIndicator;
class ContactEditor;
class ProfileAvatar;
struct Theme;

// "ملفك الشخصي": the picture kept on this computer, the display name kept on the backend and the
// WhatsApp number card. Pushed from the home shell's header and by the link app://profile.
class ProfileScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 560;
    static constexpr int kAvatarSize = 112;
    static constexpr int kNameLength = 60;
    // A picked picture is kept at most this many pixels on a side: the screens show it far smaller.
    static constexpr int kPictureSide = 512;
    static constexpr auto kProfileWait = std::chrono::seconds(6);
    static constexpr auto kPictureWait = std::chrono::seconds(10);
    static constexpr auto kSaveWait = std::chrono::seconds(8);

    ProfileScreen(const ScreenContext &context, QWidget *parent = nullptr);

    bool loading() const { return m_loading; }
    bool saving() const { return m_saving; }
    QCoro::Task<> reload();
    // "غيّر صورتك": a picture file chosen, decoded and shown (kept only when saved).
    QCoro::Task<> pickPicture();
    // "حفظ التعديلات".
    QCoro::Task<> save();

    QLineEdit *nameField() const { return m_name; }
    QString message() const;
    ContactEditor *contactEditor() const { return m_contact; }
    ProfileAvatar *avatar() const { return m_avatar; }
    bool hasPickedPicture() const { return m_picked.has_value(); }

Q_SIGNALS:
    void closeRequested();

private:
    void applyTheme(const Theme &theme);
    void setBusy();
    void setMessage(const QString &text);
    void setName(const QString &name);
    QCoro::Task<> showFile(std::optional<QString> file);
    void showContactEditor(const QVariantMap &profile);

    const ScreenContext m_context;
    bool m_loading = true;
    bool m_saving = false;
    bool m_typed = false; // the user typed in the name field
    QString m_loadedName;
    std::optional<QByteArray> m_picked; // PNG
    QToolButton *m_back = nullptr;
    QLabel *m_title = nullptr;
    ProfileAvatar *m_avatar;
    QPushButton *m_pick;
    QLabel *m_note;
    QLabel *m_nameLabel;
    QLineEdit *m_name;
    QVBoxLayout *m_contactHolder;
    ContactEditor *m_contact = nullptr;
    QLabel *m_message;
    QPushButton *m_save;
    BusyIndicator *m_progress;
};

} // namespace varnelo
