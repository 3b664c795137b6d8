/*
 * Builds a pushed reading page from the texts informationText returns and restyles it whenever the
 * theme changes. The constructor creates the widgets once and keeps the headings, the bodies and
 * the bodies' source texts in lists, which applyTheme walks to set fonts and link colours. Links
 * in the text and links from the contact page's form both go through the context's launcher, with
 * a message shown when it reports failure. The page doesn't close itself: the back button and the
 * shortcuts only emit closeRequested.
 */
#include "screens/information_screen.h"

#include "platform/url_launcher.h"
#include "saas/backend_config.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/whatsapp_contact.h"

#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace varnelo {

namespace {
constexpr int kBackIcon = 22;
constexpr int kSectionGap = Spacing::xl;
} // namespace

InformationScreen::InformationScreen(const ScreenContext &context, InformationPage page, QWidget *parent)
    : QWidget(parent), m_context(context), m_back(new QToolButton(this)), m_title(new QLabel(this))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    const InformationText text = informationText(page);

    auto *bar = new QHBoxLayout;
    bar->setContentsMargins(Spacing::l, 10, Spacing::l, 6);
    m_back->setObjectName(QStringLiteral("back"));
    m_back->setToolTip(QStringLiteral("رجوع"));
    m_back->setIconSize(QSize(kBackIcon, kBackIcon));
    bar->addWidget(m_back);
    bar->addStretch();

    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *centring = new QHBoxLayout(content);
    centring->setContentsMargins(Spacing::xl, Spacing::xs, Spacing::xl, Spacing::xl);
    auto *column = new QWidget(content);
    // In a wide viewport the column stops at 680 and the spare width is split between its two
    // sides; in one 420 wide it shrinks to 420 less the two Spacing::xl margins.
    column->setMaximumWidth(kColumnWidth);
    centring->addWidget(column);
    auto *columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(Spacing::s);
    m_title->setText(text.title);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setWordWrap(true);
    columnLayout->addWidget(m_title);
    columnLayout->addSpacing(Spacing::s);
    for (const InformationSection &section : text.sections) {
        if (!section.heading.isEmpty()) {
            // The layout already puts Spacing::s between neighbouring widgets, so only the
            // remainder is added and the gap above a heading comes to kSectionGap. A first heading
            // gets Spacing::s more, from the spacer under the title.
            columnLayout->addSpacing(kSectionGap - Spacing::s);
            auto *heading = new QLabel(section.heading, column);
            heading->setWordWrap(true);
            columnLayout->addWidget(heading);
            m_headings.append(heading);
        }
        auto *body = new QLabel(section.body, column);
        body->setTextFormat(Qt::RichText);
        body->setWordWrap(true);
        // Links go to the system's handler through our launcher, not through Qt's own.
        body->setOpenExternalLinks(false);
        body->setTextInteractionFlags(Qt::TextBrowserInteraction);
        connect(body, &QLabel::linkActivated, this, &InformationScreen::openLink);
        columnLayout->addWidget(body);
        m_bodies.append(body);
        // Kept in step with m_bodies: applyTheme pairs the two lists by index, so a body label
        // added without its text would break the pairing.
        m_texts.append(section.body);
    }
    // The contact page offers a message to the support team on WhatsApp, when this build has
    // its number.
    const QString support = BackendConfig::fromEnvironment().supportWhatsApp;
    if (page == InformationPage::contact && !support.isEmpty()) {
        columnLayout->addSpacing(kSectionGap - Spacing::s);
        // The guarded pointer covers a form that calls back after the page is gone. The body has
        // no await, so it finishes while the closure holding self still exists; an await before
        // self is used would lose that guarantee.
        WhatsAppMessageForm::OpenLink open = [self = QPointer<InformationScreen>(this)](QUrl link) -> QCoro::Task<> {
            if (self && !self->m_context.launcher.open(link))
                self->m_context.messages.showMessage(QStringLiteral("تعذر فتح الرابط."));
            co_return;
        };
        m_messageForm = new WhatsAppMessageForm(QStringLiteral("إدارة فارنيلو"), QStringLiteral("اكتب لنا"), support,
            open, m_context.theme.theme(), column);
        columnLayout->addWidget(m_messageForm);
    }
    // Takes up the spare height, so a short page stays at the top.
    columnLayout->addStretch();

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(scroll, 1);

    connect(m_back, &QToolButton::clicked, this, &InformationScreen::closeRequested);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        // The window's shortcut, live only while this page is the one shown: the navigator hides the
        // pages under it, and a dialog over it takes its own keys.
        auto *shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &InformationScreen::closeRequested);
    }
    connect(&m_context.theme, &ThemeController::themeChanged, this, &InformationScreen::applyTheme);
    // Runs last because it needs the filled lists and the form; labels added after it would stay
    // unstyled until the next theme change.
    applyTheme(m_context.theme.theme());
}

QString InformationScreen::title() const
{
    return m_title->text();
}

void InformationScreen::applyTheme(const Theme &theme)
{
    // Null on the pages built without the form.
    if (m_messageForm)
        m_messageForm->applyTheme(theme);
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    m_title->setFont(theme.font(TypeScale::headline, true));
    for (QLabel *heading : std::as_const(m_headings))
        heading->setFont(theme.font(TypeScale::heading, true));
    // Links in the primary colour as text. The colour goes into the anchors themselves: the
    // application's style sheet sets the labels' palette, link colour included.
    const QString anchor = QStringLiteral("<a style=\"color: %1;\" href=").arg(theme.primaryInk.name());
    for (qsizetype i = 0; i < m_bodies.size(); ++i) {
        m_bodies[i]->setFont(theme.font(TypeScale::body));
        // Starts from a copy of the stored text each time. Once coloured, an anchor has its style
        // before its href and no longer matches the search, so replacing in the label's own text
        // would keep the previous theme's colour.
        QString text = m_texts[i];
        m_bodies[i]->setText(text.replace(QStringLiteral("<a href="), anchor));
    }
}

void InformationScreen::openLink(const QString &link)
{
    if (!m_context.launcher.open(QUrl(link)))
        m_context.messages.showMessage(QStringLiteral("تعذر فتح الرابط."));
}

QWidget *createInformationScreen(const ScreenContext &context, InformationPage page, QWidget *parent)
{
    return new InformationScreen(context, page, parent);
}

} // namespace varnelo
