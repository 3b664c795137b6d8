/*
 * Shows the sign-in page: a coloured band, and a card with features, the agreement to tick and the
 * Google button. The constructor builds the widgets and leaves the colours and tinted icons to
 * applyTheme(), which runs once at the start and again when the theme changes. setBusy() switches
 * the controls between ready and waiting, and continueWithGoogle() brackets the sign-in with it.
 * The sign-in and what follows it come from the caller as functions.
 */
#include "screens/welcome_screen.h"

#include "models/app_error.h"
#include "screens/screen_context.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QSvgRenderer>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kColumnWidth = 520;
const QString kContinueText = QStringLiteral("المتابعة باستخدام Google");
const QString kBusyText = QStringLiteral("جارٍ تأمين حسابك...");

struct Feature {
    const char16_t *title;
    const char *icon;
};
const Feature kFeatures[] = {
    {u"دفاتر مرتبة", ":/icons/tabs/notebooks.svg"},
    {u"حسابات واضحة", ":/icons/tabs/accounts.svg"},
    {u"بيانات آمنة", ":/icons/settings/padlock.svg"},
};

// The role becomes the object name, which the style sheet in applyTheme() selects on, as in
// QLabel#cardTitle. Changing a role here means changing its rule there.
QLabel *text(const QString &content, const char *role, QWidget *parent, Qt::Alignment alignment = Qt::AlignCenter)
{
    auto *label = new QLabel(content, parent);
    label->setObjectName(QString::fromLatin1(role));
    label->setWordWrap(true);
    label->setAlignment(alignment);
    return label;
}

// Draws at double size and marks the pixmap as ratio 2, so it stays sharp on dense screens: size
// 72 gives 144 by 144 pixels, shown as 72 by 72. The ratio is set after the painting has ended, so
// the drawing fills all the pixels.
QPixmap svgPixmap(const QString &resource, int size)
{
    QPixmap pixmap(size * 2, size * 2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(resource).render(&painter);
    painter.end();
    pixmap.setDevicePixelRatio(2);
    return pixmap;
}

} // namespace

WelcomeScreen::WelcomeScreen(
    const ScreenContext &context, SignIn signIn, std::function<void()> signedIn, bool googleConfigured, QWidget *parent)
    : QWidget(parent), m_context(context), m_signIn(std::move(signIn)), m_signedIn(std::move(signedIn)),
      m_googleConfigured(googleConfigured), m_agreement(new QCheckBox(this)), m_agreementText(new QLabel(this)),
      m_continue(new QPushButton(this)), m_continueText(new QLabel), m_progress(new BusyIndicator(18, this)),
      m_setupError(new QLabel(QStringLiteral("يلزم ربط إعدادات Supabase وGoogle لتفعيل التسجيل."), this))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    scroll->setWidget(content);
    auto *page = new QVBoxLayout(content);
    page->setContentsMargins(0, 0, 0, Spacing::xl);
    page->setSpacing(0);

    // The band at the top: logo, name and promise.
    auto *band = new QFrame(content);
    band->setObjectName(QStringLiteral("welcomeBand"));
    auto *bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(Spacing::xl, 36, Spacing::xl, 56);
    bandLayout->setSpacing(Spacing::s);
    auto *logo = new QLabel(band);
    logo->setPixmap(svgPixmap(QStringLiteral(":/branding/varnelo_logo.svg"), 72));
    logo->setAlignment(Qt::AlignCenter);
    bandLayout->addWidget(logo);
    bandLayout->addWidget(text(QStringLiteral("فارنيلو"), "bandTitle", band));
    bandLayout->addWidget(text(QStringLiteral("رتّب حساباتك، واطمئن على تجارتك"), "bandLine", band));
    page->addWidget(band);

    // The card, drawn over the band's lower edge.
    auto *centred = new QHBoxLayout;
    // The margin of -32 pulls the card up over the band, whose own bottom margin of 56 leaves 24
    // clear under the last line. The page's spacing of 0 keeps this sum exact, and the card is
    // created after the band, so it is painted on top.
    centred->setContentsMargins(Spacing::l, -32, Spacing::l, 0);
    auto *card = new QFrame(content);
    card->setObjectName(QStringLiteral("welcomeCard"));
    card->setMaximumWidth(kColumnWidth);
    centred->addWidget(card);
    page->addLayout(centred);
    page->addStretch();
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(Spacing::xl, Spacing::xl, Spacing::xl, Spacing::xl);
    layout->setSpacing(Spacing::m);
    layout->addWidget(text(QStringLiteral("أهلاً بك في فارنيلو"), "cardTitle", card));
    layout->addWidget(text(QStringLiteral("كل حساباتك التجارية، مرتبة وواضحة في مكان واحد."), "cardText", card));

    auto *features = new QHBoxLayout;
    features->setSpacing(Spacing::s);
    for (const Feature &feature : kFeatures) {
        auto *tile = new QFrame(card);
        tile->setObjectName(QStringLiteral("featureTile"));
        auto *tileLayout = new QVBoxLayout(tile);
        tileLayout->setContentsMargins(Spacing::s, Spacing::m, Spacing::s, Spacing::m);
        auto *icon = new QLabel(tile);
        icon->setAlignment(Qt::AlignCenter);
        // The label stays empty here; applyTheme() goes through m_icons and gives each one its
        // pixmap in the theme's colour.
        m_icons.append({icon, QString::fromLatin1(feature.icon)});
        tileLayout->addWidget(icon);
        tileLayout->addWidget(text(QString::fromUtf16(feature.title), "featureTitle", tile));
        features->addWidget(tile, 1);
    }
    layout->addLayout(features);

    // The agreement: a box to tick, and the two documents it refers to.
    auto *agreement = new QHBoxLayout;
    agreement->setSpacing(Spacing::s);
    m_agreement->setObjectName(QStringLiteral("agreement"));
    m_agreement->setAccessibleName(QStringLiteral("أوافق على بنود الاستخدام وسياسة الخصوصية"));
    agreement->addWidget(m_agreement);
    setFocusProxy(m_agreement); // the first thing to do here is to agree
    m_agreementText->setObjectName(QStringLiteral("agreementText"));
    m_agreementText->setTextFormat(Qt::RichText);
    m_agreementText->setWordWrap(true);
    m_agreementText->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    // The link is the href written in applyTheme(): "privacy" opens that page, and anything else
    // opens the terms.
    connect(m_agreementText, &QLabel::linkActivated, this, [this](const QString &link) {
        const InformationPage page
            = link == QLatin1String("privacy") ? InformationPage::privacy : InformationPage::terms;
        m_context.navigator.openPage(m_context.routes.informationPage(page));
    });
    agreement->addWidget(m_agreementText, 1);
    layout->addLayout(agreement);

    // The mark and the words stand together in the middle of the button, in their own labels.
    m_continue->setObjectName(QStringLiteral("filled"));
    m_continue->setText(QString());
    m_continue->setAccessibleName(kContinueText);
    m_continue->setCursor(Qt::PointingHandCursor);
    auto *inside = new QHBoxLayout(m_continue);
    inside->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    inside->setSpacing(Spacing::s);
    auto *mark = new QLabel(m_continue);
    mark->setPixmap(svgPixmap(QStringLiteral(":/branding/google_g.svg"), 22));
    mark->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_continueText->setObjectName(QStringLiteral("continueText"));
    m_continueText->setParent(m_continue);
    m_continueText->setAttribute(Qt::WA_TransparentForMouseEvents);
    inside->addStretch();
    inside->addWidget(mark);
    inside->addWidget(m_continueText);
    inside->addStretch();
    m_continue->setDefault(true);
    // The returned task is dropped: a QCoro task starts at once and goes on without its handle, so
    // the slot returns at the first real wait and the window stays responsive.
    connect(m_continue, &QPushButton::clicked, this, [this] { continueWithGoogle(); });
    auto *buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_continue, 1);
    buttonRow->addWidget(m_progress);
    m_progress->hide();
    layout->addLayout(buttonRow);

    auto *safe = new QHBoxLayout;
    safe->addStretch();
    auto *lock = new QLabel(card);
    m_icons.append({lock, QStringLiteral(":/icons/settings/padlock.svg")});
    safe->addWidget(lock);
    QLabel *safeLine = text(QStringLiteral("دخول آمن، بدون رقم هاتف أو رسائل SMS"), "safeLine", card);
    safeLine->setWordWrap(false);
    safe->addWidget(safeLine);
    safe->addStretch();
    layout->addLayout(safe);
    m_setupError->setObjectName(QStringLiteral("setupError"));
    m_setupError->setWordWrap(true);
    m_setupError->setAlignment(Qt::AlignCenter);
    m_setupError->setVisible(!m_googleConfigured);
    layout->addWidget(m_setupError);

    connect(&m_context.theme, &ThemeController::themeChanged, this, &WelcomeScreen::applyTheme);
    // This can run only now, since it walks m_icons, which the code above has filled.
    // setBusy(false) then gives the button its first words and leaves it disabled when Google is
    // not set up.
    applyTheme(m_context.theme.theme());
    setBusy(false);
}

void WelcomeScreen::applyTheme(const Theme &theme)
{
    // An opacity of a tenth makes the tile a faint tint over the card. The alpha reaches the style
    // sheet only because the colour is written with HexArgb below; the plain name() drops it.
    QColor tile = theme.primary;
    tile.setAlphaF(0.1);
    const auto pt = [&theme](double size) { return theme.font(size).pointSizeF(); };
    // Each arg() fills the lowest numbered marker left, and a call with two strings fills two, so
    // the values must stay in the order of the numbers: primary is %1, the card radius %2,
    // onPrimary %3, and so on to error at %12. A new value in the middle shifts those that follow.
    setStyleSheet(QStringLiteral("QFrame#welcomeBand { background: %1; border-bottom-left-radius: %2px;"
                                 " border-bottom-right-radius: %2px; }"
                                 "QLabel#bandTitle { color: %3; font-size: %4pt; font-weight: bold; }"
                                 "QLabel#bandLine { color: %3; font-size: %5pt; }"
                                 "QFrame#welcomeCard { background: %6; border-radius: %2px; }"
                                 "QLabel#cardTitle { color: %7; font-size: %8pt; font-weight: bold; }"
                                 "QLabel#cardText, QLabel#safeLine { color: %9; font-size: %5pt; }"
                                 "QFrame#featureTile { background: %10; border-radius: %11px; }"
                                 "QLabel#featureTitle { color: %7; font-weight: bold; }"
                                 "QLabel#setupError { color: %12; }"
                                 "QLabel#continueText { color: %3; font-weight: bold; background: transparent; }"
                                 // On the grey of a disabled button (busy, not set up) the words
                                 // take the text colour: white on it would not read.
                                 "QLabel#continueText[muted=\"true\"] { color: %7; }")
                      .arg(theme.primary.name())
                      .arg(Radius::card)
                      .arg(theme.onPrimary.name())
                      .arg(pt(TypeScale::hero))
                      .arg(pt(TypeScale::body))
                      .arg(theme.card.name(), theme.onSurface.name())
                      .arg(pt(TypeScale::headline))
                      .arg(theme.hint.name(QColor::HexArgb), tile.name(QColor::HexArgb))
                      .arg(Radius::tile)
                      .arg(theme.error.name()));
    // The link colour is part of the HTML, so the whole text is written anew for each theme.
    m_agreementText->setText(QStringLiteral("أوافق على <a href=\"terms\" style=\"color:%1\">بنود الاستخدام</a> و"
                                            "<a href=\"privacy\" style=\"color:%1\">سياسة الخصوصية</a>")
                                 .arg(theme.primaryInk.name()));
    for (const auto &[label, resource] : std::as_const(m_icons))
        label->setPixmap(tintedIcon(resource, theme.primary).pixmap(22, 22));
    m_progress->setColor(theme.primary);
}

// The button needs both conditions: with busy false and Google not set up it stays disabled, still
// shows the continue text, and muted becomes true. As muted is read from isEnabled(), it must be
// set after setEnabled().
void WelcomeScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_agreement->setEnabled(!busy);
    m_continue->setEnabled(!busy && m_googleConfigured);
    m_continueText->setText(busy ? kBusyText : kContinueText);
    m_continueText->setProperty("muted", !m_continue->isEnabled());
    // Qt does not look at property selectors again when a property changes; unpolish and polish
    // make the style apply the muted rule anew.
    m_continueText->style()->unpolish(m_continueText);
    m_continueText->style()->polish(m_continueText);
    m_continue->setAccessibleName(m_continueText->text());
    m_progress->setVisible(busy);
}

void WelcomeScreen::resetAgreement()
{
    m_agreement->setChecked(false);
}

void WelcomeScreen::keyPressEvent(QKeyEvent *event)
{
    // A default button answers Enter from elsewhere only inside a QDialog, so this plain widget
    // handles the key itself when the focused child has not used it. While the button is disabled,
    // the key goes on to the base class.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_continue->isEnabled()) {
        continueWithGoogle();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Runs one sign-in from click to result. An unticked box ends it with a message before anything
// starts, and m_busy turns away a second call while the first is waiting. After an AppError the
// box stays ticked and the button is enabled again, so the user can retry at once.
QCoro::Task<> WelcomeScreen::continueWithGoogle()
{
    if (m_busy)
        co_return;
    if (!m_agreement->isChecked()) {
        m_context.messages.showMessage(QStringLiteral("يرجى الموافقة على الشروط وسياسة الخصوصية للمتابعة."));
        co_return;
    }
    // The screen can be destroyed during the wait, so what must outlast it lives in the
    // coroutine's frame: self turns null when the screen goes, and the copy of signIn keeps the
    // callable and its captures alive until the sign-in ends.
    QPointer<WelcomeScreen> self(this);
    const ScreenContext &context = m_context;
    const SignIn signIn = m_signIn;
    setBusy(true);
    try {
        auto signingIn = signIn();
        co_await std::move(signingIn);
        // After the wait, members may be touched only once this check has passed; the error path
        // repeats it for the same reason.
        if (!self)
            co_return;
        setBusy(false);
        if (m_signedIn)
            m_signedIn();
    } catch (const AppError &error) {
        if (!self)
            co_return;
        setBusy(false);
        context.messages.showMessage(error.message());
    }
}

} // namespace varnelo
