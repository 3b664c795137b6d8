/*
 * Builds a lock page that shows a state handed to it and reports the user's wishes as signals; it
 * verifies nothing itself. showState() stores the state and refresh() derives texts, icons,
 * visibility and enabling from it, so a single page serves both the biometric and the PIN mode.
 * applyTheme() sets what depends on colour and font alone, then also runs refresh(), because icons
 * and inks depend on theme and state together. The receiver of the signals is expected to answer
 * with a new state, since a click alone changes nothing shown here.
 */
#include "widgets/lock_screen.h"

#include "platform/reduced_motion.h"
#include "widgets/busy_indicator.h"
#include "widgets/pin_field.h"

#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kCardIcon = 64;
constexpr int kCardIconBusy = 72; // the icon grows a little while a verification runs
constexpr int kRowIcon = 20;
constexpr int kButtonIcon = 22;
constexpr int kSpinner = 20;
constexpr int kPinFieldWidth = 200;
constexpr int kPinFieldHeight = 52;
constexpr int kCirclePercent = 38; // of the shorter side of the screen
constexpr int kCircleAlpha = 28;

const QString kFingerprint = QStringLiteral(":/icons/lock/fingerprint.svg");
const QString kPinPad = QStringLiteral(":/icons/lock/pin_pad.svg");
const QString kShield = QStringLiteral(":/icons/lock/shield.svg");
const QString kPadlock = QStringLiteral(":/icons/lock/padlock.svg");
const QString kPadlockOpen = QStringLiteral(":/icons/lock/padlock_open.svg");

const QString kTitle = QStringLiteral("دفاترك في أمان");
const QString kBiometricLine = QStringLiteral("أكد هويتك باستخدام Windows Hello للعودة إلى دفاترك.");
const QString kPinLine = QStringLiteral("أدخل رمزك السري لتعود إلى دفاترك بأمان.");
const QString kPrivacy = QStringLiteral("حماية خاصة لدفاترك وبياناتك");
const QString kPinLabel = QStringLiteral("الرمز السري");
const QString kVerifying = QStringLiteral("جارٍ التحقق من بصمتك…");
const QString kOpenBiometric = QStringLiteral("فتح فارنيلو بـ Windows Hello");
const QString kOpenPin = QStringLiteral("فتح فارنيلو بالرمز السري");
const QString kReassurance = QStringLiteral("بياناتك محفوظة، ولن تظهر إلا بعد التحقق.");
const QString kUsePin = QStringLiteral("استخدم الرمز السري بدلاً من ذلك");
const QString kCancel = QStringLiteral("إلغاء");

QPixmap iconPixmap(const QString &resource, const QColor &color, int size)
{
    // The icon is requested at twice the size, 40 px for a 20 px one, and then scaled to the size
    // wanted.
    return tintedIcon(resource, color, size * 2).pixmap(size, size);
}

QString colorRule(const QColor &color)
{
    // HexArgb keeps the colour's alpha, which the plain name would drop.
    return QStringLiteral("color: %1; background: transparent;").arg(color.name(QColor::HexArgb));
}

} // namespace

// m_card, m_button and m_status serve as parents or targets for members initialised after them.
// Members are initialised in the order the class declares them, so that order has to put these
// three first.
LockScreen::LockScreen(QWidget *parent)
    : QWidget(parent), m_card(new QFrame(this)), m_cardIcon(new QLabel(m_card)), m_title(new QLabel(kTitle, m_card)),
      m_subtitle(new QLabel(m_card)), m_shield(new QLabel(this)), m_privacy(new QLabel(kPrivacy, this)),
      m_padlock(new QLabel(this)), m_pinLabel(new QLabel(kPinLabel, this)), m_pin(new PinField(this)),
      m_button(new QPushButton(this)), m_usePin(new QPushButton(kUsePin, this)), m_recovery(new QPushButton(this)),
      m_cancel(new QPushButton(kCancel, this)), m_spinner(new BusyIndicator(kSpinner, m_button)),
      m_buttonIcon(new QLabel(m_button)), m_buttonText(new QLabel(m_button)), m_status(new QLabel(this)),
      m_statusOpacity(new QGraphicsOpacityEffect(m_status)),
      m_fade(new QPropertyAnimation(m_statusOpacity, "opacity", this))
{
    setObjectName(QStringLiteral("lockScreen"));

    m_card->setObjectName(QStringLiteral("lockCard"));
    auto *card = new QVBoxLayout(m_card);
    card->setContentsMargins(Spacing::xl, Spacing::xl + Spacing::s, Spacing::xl, Spacing::xl + Spacing::s);
    card->setSpacing(Spacing::m);
    m_cardIcon->setAlignment(Qt::AlignCenter);
    // The height of the larger icon is reserved from the start, so the card does not shift when a
    // verification begins or ends.
    m_cardIcon->setFixedHeight(kCardIconBusy);
    m_title->setAlignment(Qt::AlignCenter);
    m_subtitle->setAlignment(Qt::AlignCenter);
    m_subtitle->setWordWrap(true);
    card->addWidget(m_cardIcon);
    card->addWidget(m_title);
    card->addWidget(m_subtitle);

    auto *privacy = new QHBoxLayout;
    privacy->setSpacing(Spacing::s);
    privacy->addStretch();
    privacy->addWidget(m_shield);
    privacy->addWidget(m_privacy);
    privacy->addWidget(m_padlock);
    privacy->addStretch();

    m_pinLabel->setAlignment(Qt::AlignCenter);
    m_pin->setObjectName(QStringLiteral("lockPin"));
    m_pin->setAccessibleName(kPinLabel);
    m_pin->setFixedSize(kPinFieldWidth, kPinFieldHeight);
    // Enter in the field and a click on the button in PIN mode give the same signal; the receiver
    // then reads the text through pinText().
    connect(m_pin, &QLineEdit::returnPressed, this, &LockScreen::pinSubmitted);

    // The button lays out its own icon (or spinner) and text, so the spinner can stand in the icon's place.
    m_button->setObjectName(QStringLiteral("filled"));
    m_button->setAutoDefault(false);
    auto *inside = new QHBoxLayout(m_button);
    inside->setContentsMargins(Spacing::l, 0, Spacing::l, 0);
    inside->setSpacing(Spacing::s);
    inside->addStretch();
    inside->addWidget(m_spinner);
    inside->addWidget(m_buttonIcon);
    inside->addWidget(m_buttonText);
    inside->addStretch();
    // The parts lie on top of the button; letting the mouse through makes a press on the text or
    // icon count as a press on the button.
    for (QWidget *part :
        {static_cast<QWidget *>(m_spinner), static_cast<QWidget *>(m_buttonIcon), static_cast<QWidget *>(m_buttonText)})
        part->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_spinner->hide();
    // The mode is read at the time of the click, so one connection serves both modes and follows
    // later state changes.
    connect(m_button, &QPushButton::clicked, this, [this] {
        if (m_state.biometric)
            Q_EMIT authenticateRequested();
        else
            Q_EMIT pinSubmitted();
    });
    for (QPushButton *link : {m_usePin, m_recovery, m_cancel}) {
        link->setFlat(true);
        link->setAutoDefault(false);
        link->setCursor(Qt::PointingHandCursor);
        // Hidden until refresh() decides which of them the state calls for.
        link->hide();
    }
    m_usePin->setObjectName(QStringLiteral("lockUsePin"));
    m_recovery->setObjectName(QStringLiteral("lockRecovery"));
    connect(m_usePin, &QPushButton::clicked, this, &LockScreen::usePinRequested);
    connect(m_recovery, &QPushButton::clicked, this, &LockScreen::recoveryRequested);
    m_cancel->setObjectName(QStringLiteral("lockCancel"));
    connect(m_cancel, &QPushButton::clicked, this, &LockScreen::cancelRequested);

    m_status->setObjectName(QStringLiteral("lockStatus"));
    m_status->setAlignment(Qt::AlignCenter);
    m_status->setWordWrap(true);
    m_status->setGraphicsEffect(m_statusOpacity);
    m_fade->setDuration(kFadeMs);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);

    // Adding the widgets to this column's layout makes them its children, although they were
    // created as children of the screen.
    auto *column = new QWidget(this);
    column->setMaximumWidth(kMaxColumnWidth);
    auto *items = new QVBoxLayout(column);
    items->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    items->setSpacing(Spacing::l);
    items->addWidget(m_card);
    items->addLayout(privacy);
    items->addWidget(m_pinLabel);
    items->addWidget(m_pin, 0, Qt::AlignHCenter);
    items->addWidget(m_button);
    items->addWidget(m_status);
    auto *links = new QHBoxLayout;
    links->setSpacing(Spacing::m);
    links->addStretch();
    links->addWidget(m_usePin);
    links->addWidget(m_recovery);
    links->addWidget(m_cancel);
    links->addStretch();
    items->addLayout(links);

    auto *row = new QHBoxLayout;
    row->addStretch();
    // The column alone has a stretch factor, so it takes the width first, up to its maximum. What
    // is left goes to the empty space on both sides and centres it.
    row->addWidget(column, 1);
    row->addStretch();
    auto *outer = new QVBoxLayout(this);
    outer->addStretch();
    outer->addLayout(row);
    outer->addStretch();

    // The screen itself takes no focus; focusInput() gives it to the control that fits the mode.
    setFocusPolicy(Qt::NoFocus);
    // Comes last because it touches nearly every widget made above, and gives the page a complete
    // look before the first showState().
    refresh();
}

void LockScreen::applyTheme(const Theme &theme)
{
    // Stored before anything else because refresh() and paintEvent() read the member, not the
    // argument.
    m_theme = theme;
    // The selector names the card by its object name, so the labels inside do not inherit its
    // background and rounded corners.
    m_card->setStyleSheet(QStringLiteral("QFrame#lockCard { background: %1; border-radius: %2px; }")
                              .arg(theme.primary.name(QColor::HexArgb))
                              .arg(Radius::card));
    m_title->setFont(theme.font(TypeScale::figure, true));
    m_title->setStyleSheet(colorRule(theme.onPrimary));
    m_subtitle->setFont(theme.font(TypeScale::body));
    m_subtitle->setStyleSheet(colorRule(theme.onPrimary));
    m_privacy->setFont(theme.font(TypeScale::label, true));
    m_privacy->setStyleSheet(colorRule(theme.onSurface));
    m_shield->setPixmap(iconPixmap(kShield, theme.primary, kRowIcon));
    m_padlock->setPixmap(iconPixmap(kPadlock, theme.primary, kRowIcon));
    m_pinLabel->setFont(theme.font(TypeScale::label));
    m_pinLabel->setStyleSheet(colorRule(theme.hint));
    m_pin->setDotColor(theme.onSurface);
    // The primary colour as small text, lightened or darkened until it reads on the background.
    const QColor linkInk = theme.primaryInk;
    for (QPushButton *link : {m_usePin, m_recovery, m_cancel}) {
        link->setFont(theme.font(TypeScale::label, true));
        link->setStyleSheet(colorRule(linkInk));
    }
    m_buttonText->setFont(theme.font(TypeScale::bodyStrong, true));
    m_status->setFont(theme.font(TypeScale::small));
    // The card icon, the button's contents and the status line take their colours there, as these
    // also depend on the state.
    refresh();
    update();
}

void LockScreen::showState(const LockScreenState &state)
{
    // Compared with the old state before it is replaced. Going from no message to one counts as a
    // change, and so does the reverse; a steady state swaps the text without a fade.
    const bool statusChanged = state.message != m_state.message && !state.steady;
    m_state = state;
    // The new text has to be in place before the fade starts, or the old one would fade in first.
    refresh();
    if (statusChanged)
        fadeInStatus();
}

void LockScreen::refresh()
{
    const bool biometric = m_state.biometric;
    const bool busy = m_state.busy;
    // 72 px while busy, 64 otherwise; the label's fixed height has room for both.
    m_cardIcon->setPixmap(
        iconPixmap(biometric ? kFingerprint : kPinPad, m_theme.onPrimary, busy ? kCardIconBusy : kCardIcon));
    m_subtitle->setText(biometric ? kBiometricLine : kPinLine);
    m_pinLabel->setVisible(!biometric);
    m_pin->setVisible(!biometric);
    // Offered only as a way out of the biometric mode; in PIN mode the field is already there.
    m_usePin->setVisible(biometric && m_state.offerPin);
    // The optional text decides both whether the link exists and what it says; without one the
    // link is hidden and its text emptied.
    m_recovery->setVisible(m_state.recovery.has_value());
    m_recovery->setText(m_state.recovery.value_or(QString()));
    m_usePin->setEnabled(!busy);
    m_recovery->setEnabled(!busy);
    // The one link that appears only during a verification, while the other two are disabled for
    // that time.
    m_cancel->setVisible(busy && m_state.cancellable);

    // The disabled button takes the theme's disabled colours, and so do its parts.
    const QColor ink = busy ? m_theme.hint : m_theme.onPrimary;
    const QString text = busy ? kVerifying : (biometric ? kOpenBiometric : kOpenPin);
    m_button->setEnabled(!busy);
    // The visible text belongs to a label inside the button, so the button itself has none for a
    // screen reader to speak.
    m_button->setAccessibleName(text);
    m_buttonText->setText(text);
    m_buttonText->setStyleSheet(colorRule(ink));
    m_spinner->setColor(ink);
    // Exactly one of spinner and icon is visible, so they share the same place before the text.
    m_spinner->setVisible(busy);
    m_buttonIcon->setVisible(!busy);
    m_buttonIcon->setPixmap(iconPixmap(biometric ? kFingerprint : kPadlockOpen, ink, kButtonIcon));

    // The line is not left blank: without a message it shows the reassurance in the hint colour,
    // and a message appears in the error colour.
    m_status->setText(m_state.message.value_or(kReassurance));
    m_status->setStyleSheet(colorRule(m_state.message ? m_theme.error : m_theme.hint));
}

void LockScreen::fadeInStatus()
{
    // A fade still running would go on writing its own opacity over the value set below.
    m_fade->stop();
    // A hidden page gets the final opacity at once, just as when motion is reduced, so the text is
    // fully readable when the page appears.
    if (prefersReducedMotion() || !isVisible()) {
        m_statusOpacity->setOpacity(1.0);
        return;
    }
    m_fade->start();
}

// Call this after showState(), since the stored mode picks the target. In biometric mode it needs
// an idle state: the button is disabled while busy and a disabled widget does not accept the
// focus.
void LockScreen::focusInput()
{
    if (m_state.biometric)
        m_button->setFocus(Qt::OtherFocusReason);
    else
        m_pin->setFocus(Qt::OtherFocusReason);
}

// Returned as a plain QLineEdit, so callers need not know the PinField type.
QLineEdit *LockScreen::pinField() const
{
    return m_pin;
}

QString LockScreen::pinText() const
{
    return m_pin->text();
}

void LockScreen::clearPin()
{
    // showState() and refresh() leave the typed text alone, even when they hide the field;
    // emptying it takes this call.
    m_pin->clear();
}

QString LockScreen::statusText() const
{
    // What the user sees at this moment, so it is the reassurance when the state carries no
    // message.
    return m_status->text();
}

void LockScreen::paintEvent(QPaintEvent *)
{
    // Two soft circles of the primary colour in opposite corners of the background.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), m_theme.background);
    QColor soft = m_theme.primary;
    soft.setAlpha(kCircleAlpha);
    painter.setPen(Qt::NoPen);
    painter.setBrush(soft);
    // Multiplied before the division so that whole numbers do not lose the percentage: 800 by 600
    // gives 600 * 38 / 100 = 228.
    const int radius = std::min(width(), height()) * kCirclePercent / 100;
    // Each centre lies on a corner of the screen, so only a quarter of each circle is seen.
    painter.drawEllipse(QPoint(width(), 0), radius, radius);
    painter.drawEllipse(QPoint(0, height()), radius, radius);
}

} // namespace varnelo
