/*
 * Builds a column of link rows from a fixed table and opens a row's address through the callback
 * the row is given. The constructor registers each row's icon with the shared icon list, which the
 * theme's signal then recolours. The panel ends up sized but hidden, so whoever owns it has to
 * show it.
 */
#include "screens/settings/links_panel.h"

#include "platform/url_launcher.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/open_row.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>
#include <QVBoxLayout>

namespace varnelo {

namespace {

struct SocialLink {
    const char16_t *label;
    const char *icon;
    // Converted with fromLatin1(), so characters outside ASCII have to be percent-encoded here.
    const char *address;
};
const SocialLink kSocialLinks[] = {
    {u"موقع فارنيلو", ":/icons/settings/globe.svg", "https://varnelo.app"},
    {u"فيسبوك", ":/icons/settings/people.svg", "https://www.facebook.com/varnelo.app"},
    {u"يوتيوب", ":/icons/settings/video.svg", "https://www.youtube.com/@varnelo"},
    {u"واتساب", ":/icons/social/whatsapp.svg", "https://varnelo.app/whatsapp"},
};

} // namespace

LinksPanel::LinksPanel(const ScreenContext &context, QWidget *parent) : QFrame(parent), m_context(context)
{
    setObjectName(QStringLiteral("sidePanel"));
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::xs);
    layout->addWidget(settings::textLabel(QStringLiteral("تابع فارنيلو"), "rowTitle", this));
    layout->addWidget(
        settings::textLabel(QStringLiteral("أخبار التحديثات ونصائح ترتيب الدفاتر."), "rowSubtitle", this));
    layout->addSpacing(Spacing::s);
    for (const SocialLink &link : kSocialLinks) {
        auto *row = new OpenRow(QStringLiteral("فتح الرابط"), QStringLiteral("openRow"), this);
        row->setAccessibleName(QString::fromUtf16(link.label));
        row->setToolTip(QString::fromLatin1(link.address));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::s, Spacing::s, Spacing::s, Spacing::s);
        line->setSpacing(Spacing::m);
        line->addWidget(m_icons.add(row, QString::fromLatin1(link.icon), 20));
        line->addWidget(settings::textLabel(QString::fromUtf16(link.label), "rowTitle", row), 1);
        // The address is copied into the callback, which therefore does not depend on the loop
        // variable.
        row->onOpen = [this, address = QString::fromLatin1(link.address)] { open(address); };
        layout->addWidget(row);
    }
    // The width is fixed, so this settles the height; it has to follow the loop or the rows would
    // not be counted.
    adjustSize();
    // An explicit hide keeps the panel from appearing together with its parent.
    hide();
    connect(&m_context.theme, &ThemeController::themeChanged, this,
        [this](const Theme &theme) { m_icons.tint(theme.primary); });
    // add() leaves the icon labels blank and the signal reports later changes only, so the first
    // drawing happens here.
    m_icons.tint(m_context.theme.theme().primary);
}

void LinksPanel::open(const QString &address)
{
    if (!m_context.launcher.open(QUrl(address)))
        m_context.messages.showMessage(QStringLiteral("تعذر فتح الرابط على هذا الكمبيوتر."));
}

} // namespace varnelo
