/*
 * Shows one balance card out of a list and paints its own animated background. setCards, setHidden
 * and applyTheme store their input and meet in refreshTexts, which rebuilds the texts and icons
 * from the current card. The buttons only emit signals: the mask and the page change when the
 * owner answers through setHidden or setCards. The loop supplies a phase that paintEvent turns
 * into moving rings and a light band, independently of the texts.
 */
#include "widgets/balance_overview_card.h"

#include "models/currency_option.h"
#include "models/money.h"
#include "ui/theme.h"
#include "widgets/fitted_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace varnelo {

namespace {
constexpr int kRadius = 22;
constexpr QRgb kBandTint = 0xFFFFE3A5;
} // namespace

BalanceOverviewCard::BalanceOverviewCard(QWidget *parent)
    : QWidget(parent), m_title(new QLabel(QStringLiteral("صافي كل الحسابات"), this)), m_net(new FittedLabel({}, this)),
      m_receivable(new FittedLabel({}, this)), m_payable(new FittedLabel({}, this)),
      m_receivableLabel(new QLabel(QStringLiteral("لنا"), this)),
      m_payableLabel(new QLabel(QStringLiteral("علينا"), this)), m_eye(new QToolButton(this)),
      m_currency(new QToolButton(this))
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 14, 20, 14);
    auto *top = new QHBoxLayout;
    top->addWidget(m_title, 1);
    top->addWidget(m_eye);
    layout->addLayout(top);

    auto *middle = new QHBoxLayout;
    // With the label's own direction set, AlignRight is not mirrored and means the right edge even
    // in a right-to-left window.
    m_net->setLayoutDirection(Qt::LeftToRight);
    m_net->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    middle->addWidget(m_net, 1);
    m_currency->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    middle->addWidget(m_currency);
    layout->addLayout(middle, 1);

    auto *bottom = new QHBoxLayout;
    for (auto [label, value] : {std::pair{m_receivableLabel, m_receivable}, std::pair{m_payableLabel, m_payable}}) {
        auto *box = new QHBoxLayout;
        box->addWidget(label);
        // The amount sits right after its label and reads left to right.
        value->setLayoutDirection(Qt::LeftToRight);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        box->addWidget(value);
        // The stretch takes the spare width, so label and amount stay together within their half
        // of the row.
        box->addStretch();
        bottom->addLayout(box, 1);
    }
    layout->addLayout(bottom);

    connect(m_eye, &QToolButton::clicked, this, &BalanceOverviewCard::hiddenToggled);
    connect(m_currency, &QToolButton::clicked, this, &BalanceOverviewCard::nextCardRequested);
    m_loop.setStartValue(0.0);
    m_loop.setEndValue(1.0);
    m_loop.setDuration(kLoopMs);
    m_loop.setLoopCount(-1);
    connect(&m_loop, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_phase = v.toDouble();
        update();
    });
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

void BalanceOverviewCard::setCards(const QList<CustomerBalance> &cards, int page)
{
    m_cards = cards;
    // std::clamp needs a lower bound no greater than the upper; an empty list would give 0 and -1,
    // hence its own case. Page 5 of 3 cards becomes 2.
    m_page = cards.isEmpty() ? 0 : std::clamp(page, 0, int(cards.size()) - 1);
    refreshTexts();
}

void BalanceOverviewCard::setHidden(bool hidden)
{
    m_hidden = hidden;
    refreshTexts();
}

void BalanceOverviewCard::setAnimated(bool on)
{
    // Stopping leaves the phase at its last value: from the next paint on, the rings stand where
    // they were and the band is gone.
    if (on && m_loop.state() != QAbstractAnimation::Running)
        m_loop.start();
    else if (!on)
        m_loop.stop();
}

QString BalanceOverviewCard::netText() const
{
    return m_net->text();
}
QString BalanceOverviewCard::currencyButtonText() const
{
    return m_currency->text();
}
bool BalanceOverviewCard::currencyButtonEnabled() const
{
    return m_currency->isEnabled();
}
QString BalanceOverviewCard::receivableText() const
{
    return m_receivable->text();
}
QString BalanceOverviewCard::payableText() const
{
    return m_payable->text();
}

void BalanceOverviewCard::refreshTexts()
{
    // Without cards there is nothing to index. The labels keep their last texts, and icons and net
    // size wait for a call with cards.
    if (m_cards.isEmpty())
        return;
    // In range because setCards, where both the list and the page are set, clamps the page.
    const CustomerBalance &card = m_cards.at(m_page);
    // The mask covers the three amounts; the currency's name stays readable. Only the net is
    // formatted with its currency code.
    m_net->setText(m_hidden ? kMask : formatMinor(card.net(), card.currencyCode));
    m_receivable->setText(m_hidden ? kMask : formatMinorNumber(card.receivable));
    m_payable->setText(m_hidden ? kMask : formatMinorNumber(card.payable));
    const QString name = CurrencyOption::byCode(card.currencyCode).name;
    const bool several = m_cards.size() > 1;
    // The page counts from 0 but is shown from 1: the first of three cards reads "name  1/3". A
    // single card shows the bare name on a disabled button.
    m_currency->setText(several ? QStringLiteral("%1  %2/%3").arg(name).arg(m_page + 1).arg(m_cards.size()) : name);
    m_currency->setEnabled(several);
    m_eye->setToolTip(m_hidden ? QStringLiteral("إظهار الأرصدة") : QStringLiteral("إخفاء الأرصدة"));
    // The ink is invalid until applyTheme has run. That method calls back here, so cards and theme
    // may arrive in either order.
    if (m_ink.isValid()) {
        m_eye->setIcon(tintedIcon(
            m_hidden ? QStringLiteral(":/icons/accounts/eye_off.svg") : QStringLiteral(":/icons/accounts/eye.svg"),
            m_ink));
        m_currency->setIcon(several ? tintedIcon(QStringLiteral(":/icons/accounts/swap.svg"), m_ink) : QIcon());
    }
    fitNet();
}

void BalanceOverviewCard::fitNet()
{
    // A height of 174 gives 30 pixels, 175 gives 35. The choice depends on the current height, so
    // it is made again on each resize.
    const bool compact = height() < kCompactBelow;
    QFont netFont = m_net->font();
    netFont.setPixelSize(compact ? 30 : 35); // a label of its own draws it smaller where it must
    m_net->setFont(netFont);
}

void BalanceOverviewCard::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    fitNet();
}

void BalanceOverviewCard::applyTheme(const Theme &theme)
{
    m_fill = theme.primary;
    m_ink = theme.onPrimary;
    const QString ink = theme.onPrimary.name();
    // The disabled rule repeats the ink so that the currency name is not greyed out when there is
    // just one card.
    setStyleSheet(
        QStringLiteral("QLabel { color: %1; } QToolButton { color: %1; border-radius: %2px; padding: 4px 10px;"
                       " background: rgba(255,255,255,38); } QToolButton:disabled { color: %1; }")
            .arg(ink)
            .arg(Radius::control));
    m_title->setFont(theme.font(TypeScale::body, true));
    // Family and weight come from here; the pixel size is replaced by fitNet, which refreshTexts
    // calls at its end when there are cards.
    QFont net = theme.font(TypeScale::hero, true);
    m_net->setFont(net);
    for (QLabel *l : {m_receivable, m_payable, m_receivableLabel, m_payableLabel})
        l->setFont(theme.font(TypeScale::label, true));
    m_currency->setFont(theme.font(TypeScale::caption));
    refreshTexts();
}

void BalanceOverviewCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath card;
    card.addRoundedRect(rect(), kRadius, kRadius);
    // Before a theme is applied the palette's highlight colour stands in for the fill.
    painter.fillPath(card, m_fill.isValid() ? m_fill : palette().color(QPalette::Highlight));
    // Keeps the rings and the band inside the rounded corners.
    painter.setClipPath(card);

    // Two faint rings drifting with the loop: decoration only.
    QColor ring = m_ink.isValid() ? m_ink : Qt::white;
    ring.setAlphaF(0.10);
    painter.setPen(QPen(ring, 2));
    painter.setBrush(Qt::NoBrush);
    // A full sine turn is zero at phase 0 and 1, so the loop wraps without a jump; it peaks at 12
    // units either way. The opposite signs below move the rings against each other.
    const double drift = std::sin(m_phase * 2 * M_PI) * 12;
    // The radii follow the height and the centres lie near the corners, so the clip cuts the
    // rings: at height 200 this one has radius 110 around y = 30.
    painter.drawEllipse(QPointF(width() * 0.12 + drift, height() * 0.15), height() * 0.55, height() * 0.55);
    painter.drawEllipse(QPointF(width() * 0.95 - drift, height() * 0.95), height() * 0.45, height() * 0.45);

    // A light band sweeping across the net while the loop runs.
    if (m_loop.state() == QAbstractAnimation::Running) {
        const QRect net = m_net->geometry();
        // The centre runs from 0.3 widths before the net to 0.3 beyond it. For a net 200 wide at
        // left 20, x goes from -40 to 280; with 40 units of light on each side, the band is out of
        // sight at both ends and its restart is not seen.
        const double x = net.left() - net.width() * 0.3 + (net.width() * 1.6) * m_phase;
        QColor band = m_ink.isValid() ? m_ink : Qt::white;
        const QColor tint = QColor::fromRgba(kBandTint);
        band = QColor::fromRgbF(band.redF() * 0.62 + tint.redF() * 0.38, band.greenF() * 0.62 + tint.greenF() * 0.38,
            band.blueF() * 0.62 + tint.blueF() * 0.38, 0.22);
        QLinearGradient gradient(x - 40, 0, x + 40, 0);
        gradient.setColorAt(0, Qt::transparent);
        gradient.setColorAt(0.5, band);
        gradient.setColorAt(1, Qt::transparent);
        // Child widgets are painted after their parent, so the light lies under the digits.
        // Filling just the net's rectangle keeps it off the rest of the card.
        painter.fillRect(net, gradient);
    }
}

} // namespace varnelo
