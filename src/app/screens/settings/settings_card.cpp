/*
 * Holds what the settings cards share: the list of recolourable icons, the base card with its
 * frame and switch-row builders, and the page's style sheet. A derived card builds its widgets in
 * its constructor, and start() then connects it to the state and the theme and draws it for the
 * first time. Colours reach the widgets by two paths: icons are redrawn as pixmaps through
 * ThemedIcons, while labels, buttons and frames are matched by object name, property or class in
 * the style sheet. Names given to widgets therefore have to agree with the selectors.
 */
#include "screens/settings/settings_card.h"

#include "app_state/app_state.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

// The label stays blank until tint() or replace() draws it. The list keeps a plain pointer and has
// no way to drop an entry, so a label must not be deleted while its ThemedIcons can still draw.
QLabel *ThemedIcons::add(QWidget *parent, const QString &resource, int size)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    m_icons.append({label, resource});
    return label;
}

void ThemedIcons::tint(const QColor &color)
{
    for (const Icon &icon : std::as_const(m_icons))
        icon.label->setPixmap(tintedIcon(icon.resource, color).pixmap(icon.label->size()));
}

void ThemedIcons::replace(QLabel *label, const QString &resource, const QColor &color)
{
    for (Icon &icon : m_icons) {
        if (icon.label != label)
            continue;
        // Storing the resource makes the next tint() draw the new icon instead of bringing the old
        // one back. A label that did not come from add() matches no entry and is left alone.
        icon.resource = resource;
        icon.label->setPixmap(tintedIcon(icon.resource, color).pixmap(icon.label->size()));
    }
}

SettingsCard::SettingsCard(const ScreenContext &context, QWidget *page, const QString &sectionTitle)
    : QWidget(page), m_context(context), m_page(page)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::s);
    if (!sectionTitle.isEmpty())
        layout->addWidget(settings::textLabel(sectionTitle, "sectionTitle", this));
}

void SettingsCard::applyTheme(const Theme &theme)
{
    m_icons.tint(theme.primary);
}

// Kept apart from the constructor because virtual calls made there would not reach the derived
// card's overrides, whose widgets do not exist yet at that point. Call it once per card: a second
// call would connect the signals again and run every update twice.
void SettingsCard::start()
{
    connect(&m_context.state, &AppState::changed, this, [this] { refresh(); });
    connect(&m_context.theme, &ThemeController::themeChanged, this, [this](const Theme &theme) {
        applyTheme(theme);
        refresh();
    });
    // The signals report later changes only, so the current theme and state are applied by hand,
    // in the same order as on a theme change: colours first, then content.
    applyTheme(m_context.theme.theme());
    refresh();
}

QFrame *SettingsCard::addFrame()
{
    auto *frame = new QFrame(this);
    frame->setObjectName(QStringLiteral("settingsCard"));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    layout->setSpacing(Spacing::m);
    // `this->` is needed because the local `layout` is the frame's own; the frame goes into the
    // card's column.
    this->layout()->addWidget(frame);
    return frame;
}

// The row is returned without being placed, so the caller adds it to a layout. Its icon joins the
// card's icon list and follows the theme from then on.
QWidget *SettingsCard::switchRow(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle,
    ToggleSwitch *toggle, QLabel **subtitleLabel, QLabel **iconLabel)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::m);
    QLabel *iconWidget = addIcon(row, icon);
    layout->addWidget(iconWidget, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(settings::textLabel(title, "rowTitle", row));
    QLabel *second = settings::textLabel(subtitle, "rowSubtitle", row);
    // A caller that fills in an empty subtitle later has to show the label as well as set its
    // text, as setText() does not undo this.
    second->setVisible(!subtitle.isEmpty());
    texts->addWidget(second);
    layout->addLayout(texts, 1);
    // The row takes ownership of the switch here. The switch is a separate widget from the title
    // label, so it is given the title as its accessible name.
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    if (subtitleLabel)
        *subtitleLabel = second;
    if (iconLabel)
        *iconLabel = iconWidget;
    return row;
}

namespace settings {

QLabel *textLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // The role serves as the object name that styleSheet() selects by, so many labels share one
    // name and findChild() by role returns just one of them.
    label->setObjectName(QString::fromLatin1(role));
    // Without this, QLabel would guess the format and could render text that looks like markup as
    // rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void tell(const ScreenContext &context, const QPointer<QWidget> &page, const QString &text)
{
    if (page)
        context.messages.showMessage(text);
}

namespace {

// The account's own destructive action ("حذف الحساب نهائياً") in the error colours.
QString destructiveButtonStyle(const Theme &theme)
{
    // The translucent fills are the error colour with lower opacity: 12% at rest and 20% under the
    // pointer. They are written with HexArgb, since the plain name() drops the alpha.
    QColor tint = theme.error;
    tint.setAlphaF(0.12);
    QColor hover = theme.error;
    hover.setAlphaF(0.2);
    return QStringLiteral(
        "QPushButton[destructive=\"true\"] { background: %1; color: %2; border: none; border-radius: %3px;"
        " min-height: 40px; padding: 0 16px; font-weight: bold; }"
        "QPushButton[destructive=\"true\"]:hover { background: %4; }"
        "QPushButton[destructive=\"true\"]:focus { border: 1.5px solid %2; }"
        "QPushButton[destructive=\"true\"]:disabled { color: %5; background: %6; }")
        .arg(tint.name(QColor::HexArgb), theme.error.name())
        .arg(Radius::button)
        .arg(hover.name(QColor::HexArgb), theme.hint.name(QColor::HexArgb), theme.divider.name(QColor::HexArgb));
}

} // namespace

// Rules with [tonal="true"] and the like match dynamic properties, which Qt evaluates when it
// polishes a widget; a property changed afterwards needs a repolish to show.
QString styleSheet(const Theme &theme)
{
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.12);
    QColor tonalHover = theme.primary;
    tonalHover.setAlphaF(0.2);
    QColor symbolBackground = theme.primary;
    symbolBackground.setAlphaF(0.14);
    // The size is read back from the theme's font, so the sheet uses what theme.font() makes of a
    // TypeScale value, not the raw value.
    const auto pt = [&theme](double size) { return theme.font(size).pointSizeF(); };
    // Each arg() call fills the lowest-numbered markers left, so the arguments must follow the
    // numbering: the card colour is %1, the pale hover fill (alpha 14 of 255) is %16. A new value
    // goes in at its number's position. In the selectors, `varnelo--OpenRow` is Qt's spelling of
    // varnelo::OpenRow. The transparent borders reserve the width of the focus ring, so focusing a
    // row does not shift its content. The slider handle's margin of -7px on both sides lets it
    // reach 4 + 7 + 7 = 18px over a 4px groove.
    return QStringLiteral(
               "QFrame#settingsCard, QFrame#sidePanel { background: %1; border-radius: %2px; }"
               "QLabel#sectionTitle { color: %3; font-size: %4pt; font-weight: bold; padding: 4px 4px 0 4px; }"
               "QLabel#rowTitle { color: %3; font-size: %5pt; font-weight: bold; }"
               "QLabel#rowSubtitle, QLabel#footer { color: %6; font-size: %7pt; }"
               "QLabel#listTitle { color: %6; font-size: %7pt; font-weight: bold; }"
               "QLabel#rowValue { color: %8; font-size: %5pt; font-weight: bold; }"
               "QLabel#smallLetter { color: %6; font-size: %7pt; }"
               "QLabel#largeLetter { color: %6; font-size: %9pt; }"
               "QLabel#currencySymbol { background: %10; color: %8; border-radius: 18px; font-weight: bold; }"
               "QPushButton[tonal=\"true\"] { background: %11; color: %8; border: none; border-radius: %12px;"
               " min-height: 40px; padding: 0 16px; font-weight: bold; }"
               "QPushButton[tonal=\"true\"]:hover { background: %13; }"
               "QPushButton[tonal=\"true\"]:focus { border: 1.5px solid %8; }"
               "QPushButton[tonal=\"true\"]:disabled { color: %6; background: %14; }"
               "varnelo--OpenRow { border-radius: %15px; border: 1.5px solid transparent; }"
               "varnelo--OpenRow:hover { background: %16; }"
               "varnelo--OpenRow:focus { border-color: %8; }"
               "QFrame[currencyRow=\"true\"] { border-radius: %15px; border: 1.5px solid transparent; }"
               "QFrame[currencyRow=\"true\"]:focus { border-color: %8; }"
               "QSlider::groove:horizontal { height: 4px; background: %14; border-radius: 2px; }"
               "QSlider::sub-page:horizontal { background: %14; border-radius: 2px; }"
               "QSlider::add-page:horizontal { background: %14; border-radius: 2px; }"
               "QSlider::handle:horizontal { background: %8; width: 18px; height: 18px; margin: -7px 0;"
               " border-radius: 9px; }"
               "QSlider::handle:horizontal:focus { border: 2px solid %3; }"
               "QProgressBar#backupProgress { background: %14; border: none; border-radius: 2px; }"
               "QProgressBar#backupProgress::chunk { background: %8; border-radius: 2px; }")
               .arg(theme.card.name())
               .arg(Radius::card)
               .arg(theme.onSurface.name())
               .arg(pt(TypeScale::heading))
               .arg(pt(TypeScale::bodyStrong))
               .arg(theme.hint.name(QColor::HexArgb))
               .arg(pt(TypeScale::small))
               .arg(theme.primaryInk.name())
               .arg(pt(TypeScale::figure))
               .arg(symbolBackground.name(QColor::HexArgb), tonal.name(QColor::HexArgb))
               .arg(Radius::button)
               .arg(tonalHover.name(QColor::HexArgb), theme.divider.name(QColor::HexArgb))
               .arg(Radius::control)
               .arg(QColor(theme.onSurface.red(), theme.onSurface.green(), theme.onSurface.blue(), 14)
                        .name(QColor::HexArgb))
        + destructiveButtonStyle(theme);
}

} // namespace settings

} // namespace varnelo
