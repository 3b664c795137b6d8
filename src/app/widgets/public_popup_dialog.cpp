/*
 * Turns a popup received as a loose QVariantMap into a PopupMessage, shows it in a dialog and
 * hands back the link it was accepted with. popupMessageFrom sorts the buttons by whether they
 * carry an address, PublicPopupDialog lays out the texts and two buttons, and showPublicPopup
 * awaits the dialog. The choice travels through m_chosen, which stays unset unless the primary
 * button is pressed, so accepting a popup that has no link (an empty string) differs from
 * dismissing it (no value).
 */
#include "widgets/public_popup_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QVariantList>

namespace varnelo {

namespace {

constexpr int kIconSize = 40;
constexpr int kBodyMaxHeight = 320;

QString trimmedText(const QVariantMap &map, const char *key)
{
    return map.value(QString::fromLatin1(key)).toString().trimmed();
}

} // namespace

// Title and body are kept as received, while the link and labels are trimmed. Missing keys give
// empty strings, so an empty map yields an empty message rather than a failure.
PopupMessage popupMessageFrom(const QVariantMap &popup)
{
    PopupMessage message;
    message.title = popup.value(QStringLiteral("title")).toString();
    message.body = popup.value(QStringLiteral("body")).toString();
    std::optional<QVariantMap> primary, secondary;
    const QVariant buttons = popup.value(QStringLiteral("popup_buttons"));
    // A missing or differently typed popup_buttons leaves both buttons unset; the dialog then
    // falls back to its default labels.
    if (buttons.typeId() == QMetaType::QVariantList) {
        for (const QVariant &entry : buttons.toList()) {
            if (entry.typeId() != QMetaType::QVariantMap)
                continue;
            const QVariantMap button = entry.toMap();
            // The split goes by address, not position: of A without a url, B with one and C
            // without, B becomes the primary, A the secondary, and C is dropped. A url of blanks
            // counts as none.
            const bool hasLink = !trimmedText(button, "url").isEmpty();
            if (hasLink && !primary)
                primary = button;
            else if (!hasLink && !secondary)
                secondary = button;
        }
    }
    const QVariantMap first = primary.value_or(QVariantMap{});
    const QVariantMap second = secondary.value_or(QVariantMap{});
    message.link = trimmedText(first, "url");
    message.primaryLabel = trimmedText(first, "label");
    message.secondaryLabel = trimmedText(second, "label");
    return message;
}

PublicPopupDialog::PublicPopupDialog(const PopupMessage &message, const Theme &theme, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("publicPopup"));
    QVBoxLayout *layout = setUpFormDialog(this, theme, message.title, kWidth);
    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("popupIcon"));
    icon->setAlignment(Qt::AlignCenter);
    icon->setPixmap(tintedIcon(QStringLiteral(":/icons/notifications/chat_bubble.svg"), theme.primary, kIconSize * 2)
                        .pixmap(kIconSize, kIconSize));
    layout->insertWidget(0, icon);
    if (auto *heading = findChild<QLabel *>(QStringLiteral("title"))) {
        heading->setAlignment(Qt::AlignCenter);
        heading->setWordWrap(true);
        heading->setTextFormat(Qt::PlainText);
    }

    // Created without a parent because setWidget below hands the label to the scroll area, which
    // then owns it.
    auto *body = new QLabel(message.body);
    body->setObjectName(QStringLiteral("popupBody"));
    body->setTextFormat(Qt::PlainText);
    body->setWordWrap(true);
    body->setFont(theme.font(TypeScale::body));
    body->setAlignment(Qt::AlignLeading | Qt::AlignTop);
    body->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    // The label follows the viewport's width, so long text wraps instead of running under the
    // edge, where no horizontal bar could reach it.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->setMaximumHeight(kBodyMaxHeight);
    scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    layout->addWidget(scroll);

    auto *row = new QHBoxLayout;
    row->addStretch();
    layout->addSpacing(Spacing::xs);
    const QString secondaryLabel = message.secondaryLabel.isEmpty() ? QStringLiteral("لاحقاً") : message.secondaryLabel;
    const QString primaryLabel = message.primaryLabel.isEmpty() ? QStringLiteral("حسناً") : message.primaryLabel;
    auto *secondary = new QPushButton(secondaryLabel, this);
    secondary->setObjectName(QStringLiteral("popupSecondary"));
    secondary->setFlat(true);
    // With auto-default on, this button would become the default when focused and take Enter away
    // from the primary.
    secondary->setAutoDefault(false);
    auto *primary = new QPushButton(primaryLabel, this);
    primary->setObjectName(QStringLiteral("filled"));
    primary->setAccessibleName(primaryLabel);
    primary->setDefault(true);
    row->addWidget(secondary);
    row->addWidget(primary);
    layout->addLayout(row);
    connect(secondary, &QPushButton::clicked, this, &QDialog::reject);
    // The link is copied because message is a reference that need not outlive the constructor.
    // m_chosen is set before accept(), since accept() emits finished and a listener may read the
    // link at once.
    connect(primary, &QPushButton::clicked, this, [this, link = message.link] {
        m_chosen = link;
        accept();
    });
    primary->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<std::optional<QString>> showPublicPopup(QWidget *parent, const Theme &theme, PopupMessage message)
{
    auto *dialog = new PublicPopupDialog(message, theme, parent);
    auto read = awaitDialogValue<QString>(
        dialog, [](const PublicPopupDialog &shown) { return shown.chosenLink().value_or(QString()); });
    co_return co_await std::move(read);
}

} // namespace varnelo
