#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace varnelo {

struct Theme;

// A message of the service shown once: its texts, the link of its primary button (trimmed, may be
// empty) and the two buttons' labels (trimmed; empty ones get their defaults in the dialog).
struct PopupMessage {
    QString title;
    QString body;
    QString link;
    QString primaryLabel;
    QString secondaryLabel;
};

// What `consume_app_popup` returned: the primary button is the first with an address, the
// secondary the first without one; other entries than maps are skipped.
PopupMessage popupMessageFrom(const QVariantMap &popup);

// The popup: a speech-bubble icon, the title centred, the body scrolling, then "لاحقاً" (closes
// with nothing) and "حسناً" (closes with the link) unless the message names its own labels. A
// click outside does nothing; Esc is the secondary button, Enter the primary.
class PublicPopupDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 440;

    PublicPopupDialog(const PopupMessage &message, const Theme &theme, QWidget *parent = nullptr);
    // The link it closed with: the primary button's (possibly empty), nothing otherwise.
    const std::optional<QString> &chosenLink() const { return m_chosen; }

private:
    std::optional<QString> m_chosen;
};

// Shows the popup and gives the link it closed with; nothing when it closed otherwise or went.
QCoro::Task<std::optional<QString>> showPublicPopup(QWidget *parent, const Theme &theme, PopupMessage message);

} // namespace varnelo
