/*
 * Builds the program's themed dialogs and, for confirmations and action sheets, waits for the
 * user's choice. The form helpers only create and style widgets and leave showing and deleting to
 * the caller. The confirmation and the sheet are coroutines that build a dialog, await it through
 * awaitDialog() and schedule its deletion, turning the result code into a bool or an action index.
 * They read the theme only while building, before the wait, so a later theme change does not
 * restyle one that is open.
 */
#include "ui/dialogs.h"

#include "ui/await_dialog.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {
constexpr int kDialogWidth = 380;
constexpr int kSheetMaxWidth = 560;

QString cardSheet(const Theme &theme)
{
    return QStringLiteral("QDialog { background: %1; border-radius: %3px; } QLabel { color: %2; }")
        .arg(theme.card.name(), theme.onSurface.name())
        .arg(Radius::sheet);
}
} // namespace

QDialog *createFormDialog(QWidget *parent, const Theme &theme, const QString &title, int width, QVBoxLayout *&layout)
{
    auto *dialog = new QDialog(parent);
    layout = setUpFormDialog(dialog, theme, title, width);
    return dialog;
}

QString formDialogStyleSheet(const Theme &theme)
{
    // The theme's rules come last, so they win over the card's where both match with equal weight.
    return cardSheet(theme) + theme.styleSheet();
}

QVBoxLayout *setUpFormDialog(QDialog *dialog, const Theme &theme, const QString &title, int width)
{
    dialog->setWindowTitle(title);
    dialog->setFixedWidth(width);
    dialog->setStyleSheet(formDialogStyleSheet(theme));
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(10);
    auto *heading = new QLabel(title, dialog);
    heading->setObjectName(QStringLiteral("title"));
    heading->setFont(theme.font(TypeScale::title, true));
    layout->addWidget(heading);
    return layout;
}

QLabel *addFormLabel(QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &text)
{
    auto *label = new QLabel(text, parent);
    label->setFont(theme.font(TypeScale::small));
    // HexArgb keeps the hint colour's alpha, which the plain name() would drop.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    layout->addWidget(label);
    return label;
}

QCoro::Task<bool> confirmAction(
    QWidget *parent, const Theme &theme, QString title, QString message, QString actionName, bool destructive)
{
    // The dialog may be deleted with its parent during the wait; the QPointer then turns null, and
    // the check after the wait skips the deletion.
    QPointer<QDialog> dialog = new QDialog(parent);
    dialog->setWindowTitle(title);
    dialog->setStyleSheet(cardSheet(theme));
    dialog->setFixedWidth(kDialogWidth);
    auto *layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(24, 22, 24, 18);
    auto *heading = new QLabel(title, dialog);
    heading->setFont(theme.font(TypeScale::title, true));
    auto *text = new QLabel(message, dialog);
    // With the width fixed at 380 and margins of 24 on both sides, the message has 332 pixels, so
    // longer text wraps and takes more height.
    text->setWordWrap(true);
    text->setFont(theme.font(TypeScale::body));
    layout->addWidget(heading);
    layout->addWidget(text);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    auto *act = new QPushButton(actionName, dialog);
    act->setObjectName(QStringLiteral("filled"));
    if (destructive)
        act->setStyleSheet(QStringLiteral("background: %1; color: %2;").arg(theme.error.name(), theme.onError.name()));
    cancel->setFlat(true);
    buttons->addWidget(cancel);
    buttons->addWidget(act);
    layout->addLayout(buttons);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(act, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

QCoro::Task<int> showActionSheet(
    QWidget *parent, const Theme &theme, QString title, QStringList actions, QStringList icons, int destructiveIndex)
{
    QList<SheetAction> list;
    // Pairs the lists by position. With three actions, one icon and destructiveIndex 2, the first
    // gets the icon, the others an empty one, and the third is marked destructive; -1 matches no
    // action.
    for (int i = 0; i < actions.size(); ++i)
        list.append({actions[i], i < icons.size() ? icons[i] : QString(), QString(), i == destructiveIndex});
    return showActionSheet(parent, theme, title, list);
}

QCoro::Task<int> showActionSheet(
    QWidget *parent, const Theme &theme, QString title, QList<SheetAction> actions, std::optional<SheetHeader> header)
{
    QPointer<QDialog> dialog = new QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog);
    QDialog &sheet = *dialog;
    sheet.setStyleSheet(cardSheet(theme));
    auto *layout = new QVBoxLayout(&sheet);
    layout->setContentsMargins(18, 16, 18, 18);
    auto *top = new QHBoxLayout;
    // The header's icon and text are independent: an empty one is left out, and without a header
    // only the title remains.
    if (header && !header->icon.isEmpty()) {
        auto *icon = new QLabel(&sheet);
        icon->setPixmap(tintedIcon(header->icon, header->color, 56).pixmap(28, 28));
        top->addWidget(icon, 0, Qt::AlignTop);
    }
    auto *titles = new QVBoxLayout;
    auto *heading = new QLabel(title, &sheet);
    heading->setFont(theme.font(TypeScale::heading, true));
    heading->setWordWrap(true);
    titles->addWidget(heading);
    if (header && !header->text.isEmpty()) {
        auto *text = new QLabel(header->text, &sheet);
        text->setWordWrap(true);
        text->setFont(theme.font(TypeScale::label));
        text->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
        titles->addWidget(text);
    }
    top->addLayout(titles, 1);
    layout->addLayout(top);
    for (int i = 0; i < actions.size(); ++i) {
        const SheetAction &action = actions[i];
        // Colours the icon and the label alike; the detail line keeps the hint colour even for a
        // destructive action.
        const QColor color = action.destructive ? theme.error : theme.onSurface;
        // A flat button holding its icon, label and optional explanation laid out right to left.
        auto *button = new QPushButton(&sheet);
        button->setObjectName(QStringLiteral("sheetAction")); // the theme draws its focus ring
        button->setFlat(true);
        // The visible text sits in child labels and the button's own text is empty, so the name is
        // given here for screen readers.
        button->setAccessibleName(action.label);
        button->setMinimumHeight(action.detail.isEmpty() ? 48 : 62);
        auto *row = new QHBoxLayout(button);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(Spacing::m);
        if (!action.icon.isEmpty()) {
            auto *icon = new QLabel(button);
            icon->setPixmap(tintedIcon(action.icon, color, 40).pixmap(20, 20));
            // Lets clicks on the icon fall through to the button; the labels below do the same, so
            // the whole row reacts.
            icon->setAttribute(Qt::WA_TransparentForMouseEvents);
            row->addWidget(icon);
        }
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto *label = new QLabel(action.label, button);
        label->setFont(theme.font(TypeScale::bodyStrong));
        label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        texts->addWidget(label);
        if (!action.detail.isEmpty()) {
            auto *detail = new QLabel(action.detail, button);
            detail->setFont(theme.font(TypeScale::small));
            detail->setWordWrap(true);
            detail->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
            detail->setAttribute(Qt::WA_TransparentForMouseEvents);
            texts->addWidget(detail);
        }
        row->addLayout(texts, 1);
        layout->addWidget(button);
        // The chosen action's index travels as the dialog's result, above Accepted.
        QObject::connect(button, &QPushButton::clicked, &sheet, [&sheet, i] { sheet.done(QDialog::Accepted + 1 + i); });
    }
    if (parent) {
        // Centres the sheet on the window's bottom edge. In a window 1000 wide it takes min(560,
        // 1000) = 560 and starts (1000 - 560) / 2 = 220 from the left; in one 420 wide it fills
        // the width.
        QWidget *window = parent->window();
        const int width = std::min(kSheetMaxWidth, window->width());
        sheet.setFixedWidth(width);
        // Sized after the width is fixed, because wrapped text affects the height that the move
        // below subtracts.
        sheet.adjustSize();
        const QPoint bottom = window->mapToGlobal(QPoint((window->width() - width) / 2, window->height()));
        sheet.move(bottom.x(), bottom.y() - sheet.height());
    }
    const int result = co_await awaitDialog(dialog);
    if (dialog)
        dialog->deleteLater();
    // Accepted is 1, so action 0 arrives as 2 and gives 0, and action 2 arrives as 4 and gives 2.
    // Rejected is 0 and gives -1, as would a plain Accepted.
    co_return result > QDialog::Accepted ? result - QDialog::Accepted - 1 : -1;
}

} // namespace varnelo
