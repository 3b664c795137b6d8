/*
 * Builds the page for one announcement once, in the constructor, and leaves colours, fonts and
 * icons to applyTheme, which runs at the end of the constructor and again on each theme change.
 * The widgets it restyles are kept as members, with the icon and arrow of each link row in two
 * lists. A link row passes its address to the actionLink route, and the page bar's callback emits
 * closeRequested; the page does not close itself.
 */
#include "screens/notifications/announcement_details_screen.h"

#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/elided_label.h"
#include "widgets/open_row.h"
#include "widgets/page_frame.h"

#include <QBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

namespace varnelo {

namespace {

constexpr int kBandIcon = 30;
constexpr int kLinkIcon = 20;

} // namespace

// The announcement is moved into the member, so the body reads m_announcement; the parameter is
// empty-handed by then.
AnnouncementDetailsScreen::AnnouncementDetailsScreen(
    const ScreenContext &context, Announcement announcement, QWidget *parent)
    : QWidget(parent), m_context(context), m_announcement(std::move(announcement))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    const ScrollColumn body = centredScrollColumn(kColumnWidth, Spacing::m);
    QWidget *columnWidget = body.column;
    QVBoxLayout *column = body.layout;
    const PageBar bar
        = frameAsPage(this, QStringLiteral("تفاصيل الإشعار"), body.scroll, [this] { Q_EMIT closeRequested(); });
    m_back = bar.back;
    m_barTitle = bar.title;

    // The band: the megaphone and the title.
    m_band = new QWidget(columnWidget);
    m_band->setObjectName(QStringLiteral("detailsBand"));
    m_band->setAttribute(Qt::WA_StyledBackground);
    auto *band = new QHBoxLayout(m_band);
    band->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    band->setSpacing(Spacing::m);
    m_bandIcon = new QLabel(m_band);
    // 48 pixels square, which leaves 9 on each side of the 30 pixel icon for the tinted ground.
    m_bandIcon->setFixedSize(kBandIcon + 18, kBandIcon + 18);
    m_bandIcon->setAlignment(Qt::AlignCenter);
    band->addWidget(m_bandIcon, 0, Qt::AlignTop);
    m_title = new QLabel(m_announcement.title, m_band);
    m_title->setObjectName(QStringLiteral("announcementTitle"));
    // Plain text, so that angle brackets in a title are shown as typed and not read as markup.
    m_title->setTextFormat(Qt::PlainText);
    m_title->setWordWrap(true);
    band->addWidget(m_title, 1);
    column->addWidget(m_band);

    m_body = new QLabel(m_announcement.body, columnWidget);
    m_body->setObjectName(QStringLiteral("announcementBody"));
    m_body->setTextFormat(Qt::PlainText);
    m_body->setWordWrap(true);
    m_body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    // Set after the interaction flags, because QLabel picks a focus policy of its own when those
    // change. Tab focus lets the text be reached and selected without a mouse.
    m_body->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_body);

    m_linksHeading = new QLabel(QStringLiteral("روابط مهمة"), columnWidget);
    m_linksHeading->setObjectName(QStringLiteral("linksHeading"));
    // The links are fixed for the life of the page, so the heading's visibility is decided once.
    m_linksHeading->setVisible(!m_announcement.links.isEmpty());
    column->addSpacing(Spacing::s);
    column->addWidget(m_linksHeading);
    for (const AnnouncementLink &link : std::as_const(m_announcement.links)) {
        auto *row = new OpenRow(QStringLiteral("فتح الرابط"), QStringLiteral("announcementLink"), columnWidget);
        // Matched by the QFrame[linkCard="true"] rules in applyTheme. It has to be set before the
        // style sheet is applied, as Qt does not restyle a widget when a property changes later.
        row->setProperty("linkCard", true);
        row->setAccessibleName(link.title.isEmpty() ? link.url : link.title);
        row->setAccessibleDescription(link.url);
        row->setToolTip(link.url);
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
        line->setSpacing(Spacing::m);
        auto *icon = new QLabel(row);
        icon->setFixedSize(kLinkIcon, kLinkIcon);
        line->addWidget(icon);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // A blank title falls back to the address, and the test below then leaves out the title
        // label, so the address is not shown twice. A title equal to the address is treated the
        // same way.
        const QString title = link.title.trimmed().isEmpty() ? link.url : link.title;
        if (title != link.url) {
            auto *name = new ElidedLabel(title, row);
            name->setObjectName(QStringLiteral("linkTitle"));
            name->setProperty("role", QStringLiteral("linkTitle"));
            texts->addWidget(name);
        }
        // The address reads left to right; the whole of it is the row's tooltip.
        auto *url = new ElidedLabel(link.url, row);
        url->setObjectName(QStringLiteral("linkUrl"));
        url->setProperty("role", QStringLiteral("linkUrl"));
        url->setLayoutDirection(Qt::LeftToRight);
        // AlignAbsolute keeps left as left; without it Qt may swap the sides to follow a
        // right-to-left layout.
        url->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
        texts->addWidget(url);
        line->addLayout(texts, 1);
        auto *arrow = new QLabel(row);
        arrow->setFixedSize(kLinkIcon, kLinkIcon);
        line->addWidget(arrow);
        // The address is copied into the handler, which runs long after the loop has ended.
        // Without an actionLink route the row does nothing.
        row->onOpen = [this, address = link.url] {
            if (m_context.routes.actionLink)
                m_context.routes.actionLink(address);
        };
        column->addWidget(row);
        m_linkRows.append(row);
        m_linkIcons.append(icon);
        m_linkArrows.append(arrow);
    }
    // Takes the spare height, so a short announcement stays at the top of the page.
    column->addStretch(1);

    connect(&m_context.theme, &ThemeController::themeChanged, this, &AnnouncementDetailsScreen::applyTheme);
    // Last, since it uses the bar, the band, the body and both link lists.
    applyTheme(m_context.theme.theme());
}

// Colours the page from the theme in two ways: one style sheet on the screen reaches the band and
// link rows by object name or property, while the remaining labels get their own fonts, colours
// and pixmaps.
void AnnouncementDetailsScreen::applyTheme(const Theme &theme)
{
    QColor tint = theme.primary;
    tint.setAlphaF(0.12);
    // Style sheets need a number, so the size is read back from the theme's font, which keeps
    // these labels in step with those that use setFont.
    const auto pt = [&theme](double size) { return theme.font(size).pointSizeF(); };
    // Each arg() fills the lowest marker still left, so the arguments must stay in the order %1 to
    // %9; the call with two names fills %5 and %6. The transparent border holds the space of the
    // focus border, so a row does not shift when it gains focus. HexArgb is used where the
    // colour's alpha must survive.
    setStyleSheet(QStringLiteral("QWidget#detailsBand { background: %1; border-radius: %2px; }"
                                 "QFrame[linkCard=\"true\"] { background: %3; border-radius: %4px;"
                                 " border: 1.5px solid transparent; }"
                                 "QFrame[linkCard=\"true\"]:focus { border-color: %5; }"
                                 "QLabel#linkTitle { color: %6; font-size: %7pt; font-weight: bold; }"
                                 "QLabel#linkUrl { color: %8; font-size: %9pt; }")
                      .arg(tint.name(QColor::HexArgb))
                      .arg(Radius::card)
                      .arg(theme.card.name())
                      .arg(Radius::tile)
                      .arg(theme.primaryInk.name(), theme.onSurface.name())
                      .arg(pt(TypeScale::bodyStrong))
                      .arg(theme.hint.name(QColor::HexArgb))
                      .arg(pt(TypeScale::small)));
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    m_barTitle->setFont(theme.font(TypeScale::headline, true));
    QColor soft = theme.primary;
    soft.setAlphaF(0.14);
    m_bandIcon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(soft.name(QColor::HexArgb)).arg(Radius::pill));
    m_bandIcon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/notifications/megaphone.svg"), theme.primary, kBandIcon * 2)
            .pixmap(kBandIcon, kBandIcon));
    QFont heavy = theme.font(TypeScale::figure, true);
    heavy.setWeight(QFont::ExtraBold);
    m_title->setFont(heavy);
    m_title->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
    m_body->setFont(theme.font(TypeScale::body));
    m_body->setStyleSheet(QStringLiteral("color: %1;").arg(theme.onSurface.name()));
    m_linksHeading->setFont(theme.font(TypeScale::heading, true));
    // A pixmap has its colour baked in, so each one is made again for the new theme.
    for (QLabel *icon : std::as_const(m_linkIcons))
        icon->setPixmap(tintedIcon(QStringLiteral(":/icons/notebook/open.svg"), theme.primary, kLinkIcon * 2)
                            .pixmap(kLinkIcon, kLinkIcon));
    for (QLabel *arrow : std::as_const(m_linkArrows))
        arrow->setPixmap(
            tintedIcon(QStringLiteral(":/icons/notifications/arrow_outward.svg"), theme.hint, kLinkIcon * 2)
                .pixmap(kLinkIcon, kLinkIcon));
}

} // namespace varnelo
