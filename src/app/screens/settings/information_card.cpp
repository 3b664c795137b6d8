/*
 * Builds one clickable row for each entry of a fixed table, with an icon, a title, a subtitle and
 * a chevron. Opening a row asks the routes for the page named in its entry and gives it to the
 * navigator. The rows are built once, in the constructor, so a further entry in the table is
 * enough to get a further row.
 */
#include "screens/settings/information_card.h"

#include "screens/screen_context.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "widgets/open_row.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <iterator>

namespace varnelo {

namespace {

struct InformationEntry {
    InformationPage page;
    const char16_t *title;
    const char16_t *subtitle;
    const char *icon;
};
const InformationEntry kInformation[] = {
    {InformationPage::terms, u"بنود الاستخدام", u"اقرأ شروط استخدام فارنيلو", ":/icons/settings/terms.svg"},
    {InformationPage::about, u"عن التطبيق", u"تعرّف على فارنيلو ومزاياه", ":/icons/settings/info.svg"},
    {InformationPage::contact, u"تواصل معنا", u"تواصل مع إدارة فارنيلو", ":/icons/settings/contact.svg"},
    {InformationPage::developer, u"عن المطوّر", u"نبذة ومعلومات التواصل", ":/icons/settings/developer.svg"},
};

} // namespace

InformationCard::InformationCard(const ScreenContext &context, QWidget *page)
    : SettingsCard(context, page, QStringLiteral("معلومات مهمة"))
{
    QFrame *card = addFrame();
    card->layout()->setSpacing(Spacing::xs);
    for (int i = 0; i < int(std::size(kInformation)); ++i) {
        const InformationEntry &entry = kInformation[i];
        auto *row = new OpenRow(QStringLiteral("فتح"), QStringLiteral("openRow"), card);
        // The name comes from the position in the table, information0 to information3, so
        // reordering the entries also changes which row carries which name.
        row->setObjectName(QStringLiteral("information%1").arg(i));
        row->setAccessibleName(QString::fromUtf16(entry.title));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(Spacing::s, Spacing::s, Spacing::s, Spacing::s);
        layout->setSpacing(Spacing::m);
        layout->addWidget(addIcon(row, QString::fromLatin1(entry.icon)));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(settings::textLabel(QString::fromUtf16(entry.title), "rowTitle", row));
        texts->addWidget(settings::textLabel(QString::fromUtf16(entry.subtitle), "rowSubtitle", row));
        layout->addLayout(texts, 1);
        layout->addWidget(addIcon(row, QStringLiteral(":/icons/settings/chevron.svg"), 18));
        // The page is copied into the lambda, which runs long after the loop's entry reference has
        // gone; the page itself is created only when the row is opened.
        row->onOpen
            = [this, target = entry.page] { m_context.navigator.openPage(m_context.routes.informationPage(target)); };
        card->layout()->addWidget(row);
    }
}

} // namespace varnelo
