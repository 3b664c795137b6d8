/*
 * Draws a small pill that shows the state of a link and, while unlinked, can introduce itself once
 * by unfolding a line of text. Showing the button leads to maybeIntroduce(), which asks for
 * permission and starts a delay; startIntroduction() then runs the animations and may add a
 * spotlight over the window. The animations write m_expand, m_pulse and m_sweep, from which
 * sizeHint() and paintEvent() derive the look. stopIntroduction() is the common way out, for a
 * timeout, a press, a change of status or the closing of the spotlight.
 */
#include "widgets/ledger_link_button.h"

#include "platform/reduced_motion.h"
#include "ui/painting.h"
#include "ui/theme.h"
#include "widgets/link_spotlight.h"

#include <QApplication>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <cmath>

namespace varnelo {

const QColor LedgerLinkButton::kGold = QColor::fromRgba(Accent::gold);
const QColor LedgerLinkButton::kGreen = QColor::fromRgba(Accent::linked);

namespace {
const QColor kRed(0xD3, 0x2F, 0x2F);
constexpr int kIconSize = 16;

QString iconFor(LedgerLinkStatus status)
{
    switch (status) {
    case LedgerLinkStatus::Unlinked: return QStringLiteral(":/icons/notebook/add_link.svg");
    case LedgerLinkStatus::Linked: return QStringLiteral(":/icons/notebook/verified.svg");
    case LedgerLinkStatus::Broken: return QStringLiteral(":/icons/notebook/link_off.svg");
    }
    // Reached just for a value outside the enumeration; the icon name is then empty.
    return {};
}

QFont introFont()
{
    QFont font;
    font.setPixelSize(12);
    font.setWeight(QFont::Black);
    return font;
}
} // namespace

QString LedgerLinkButton::tooltipFor(LedgerLinkStatus status)
{
    switch (status) {
    case LedgerLinkStatus::Unlinked: return QStringLiteral("ربط المجموع بحساب العميل");
    case LedgerLinkStatus::Linked: return QStringLiteral("مرتبط بحساب العميل ويتحدّث تلقائياً");
    case LedgerLinkStatus::Broken: return QStringLiteral("الربط مكسور: العميل أو الحركة غير موجودة");
    }
    return {};
}

LedgerLinkButton::LedgerLinkButton(QWidget *parent) : QAbstractButton(parent)
{
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus); // Tab reaches it; a click leaves the cell being typed into
    // Goes through the setter so that the tooltip and accessible name are there from the start.
    setStatus(LedgerLinkStatus::Unlinked);
    m_introDelay.setSingleShot(true);
    m_introDelay.setInterval(kIntroDelayMs);
    m_introEnd.setSingleShot(true);
    m_introEnd.setInterval(kIntroMs);
    // Restarting the delay keeps the permission already granted; maybeIntroduce() would not ask
    // for it a second time.
    connect(&m_introDelay, &QTimer::timeout, this, [this] {
        // Never while the user types: the introduction waits until no text field has the focus.
        if (typingInWindow())
            m_introDelay.start();
        else
            startIntroduction();
    });
    connect(&m_introEnd, &QTimer::timeout, this, [this] { stopIntroduction(); });

    // Children of the button, so that whoever waits for the window's animations sees them.
    for (QVariantAnimation *animation : {&m_expandAnimation, &m_pulseAnimation, &m_sweepAnimation})
        animation->setParent(this);
    m_expandAnimation.setDuration(kExpandMs);
    m_expandAnimation.setEasingCurve(QEasingCurve::OutCubic);
    connect(&m_expandAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_expand = v.toDouble();
        // The width in sizeHint() follows m_expand, so the layout has to ask again at each step.
        // Pulse and sweep change no size and just repaint.
        updateGeometry();
        update();
    });
    // The glow breathes in and out; the light band sweeps across again and again.
    m_pulseAnimation.setDuration(kPulseMs);
    // Beginning and ending at 0 lets the endless loop restart without a jump in the glow.
    m_pulseAnimation.setKeyValueAt(0, 0.0);
    m_pulseAnimation.setKeyValueAt(0.5, 1.0);
    m_pulseAnimation.setKeyValueAt(1, 0.0);
    m_pulseAnimation.setEasingCurve(QEasingCurve::InOutSine);
    // Loops without end until stopIntroduction() stops it, as does the sweep.
    m_pulseAnimation.setLoopCount(-1);
    connect(&m_pulseAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_pulse = v.toDouble();
        update();
    });
    m_sweepAnimation.setDuration(kSweepMs);
    m_sweepAnimation.setStartValue(0.0);
    m_sweepAnimation.setEndValue(1.0);
    m_sweepAnimation.setLoopCount(-1);
    connect(&m_sweepAnimation, &QVariantAnimation::valueChanged, this, [this](const QVariant &v) {
        m_sweep = v.toDouble();
        update();
    });
    // Pressing ends the introduction before the press runs.
    connect(this, &QAbstractButton::pressed, this, [this] { stopIntroduction(false); });
}

void LedgerLinkButton::setStatus(LedgerLinkStatus status)
{
    const bool changed = status != m_status;
    m_status = status;
    setToolTip(tooltipFor(status));
    setAccessibleName(tooltipFor(status));
    // Setting the same status again, as a refresh may do, leaves a running introduction alone.
    if (changed && status != LedgerLinkStatus::Unlinked)
        stopIntroduction(false);
    update();
}

void LedgerLinkButton::setDark(bool dark)
{
    m_dark = dark;
    update();
}

QColor LedgerLinkButton::color() const
{
    switch (m_status) {
    case LedgerLinkStatus::Unlinked: return kGold;
    case LedgerLinkStatus::Linked: return kGreen;
    case LedgerLinkStatus::Broken: return kRed;
    }
    return kGold;
}

QSize LedgerLinkButton::sizeHint() const
{
    // The text's share of the width grows with m_expand: a text 90 wide, 100 with its padding,
    // adds 50 to the minimum at half expansion.
    const int textWidth = QFontMetrics(introFont()).horizontalAdvance(kIntroText) + 10;
    return {kMinWidth + int(std::round(textWidth * m_expand)), kHeight};
}

void LedgerLinkButton::showEvent(QShowEvent *event)
{
    QAbstractButton::showEvent(event);
    // After the first frame.
    QTimer::singleShot(0, this, &LedgerLinkButton::maybeIntroduce);
}

// For a button that is already on screen and so gets no further show event; a hidden one is
// covered by showEvent(). Should both queue a call, the test of m_introAsked in maybeIntroduce()
// lets one through.
void LedgerLinkButton::offerIntroduction()
{
    if (!m_introAsked && isVisible())
        QTimer::singleShot(0, this, &LedgerLinkButton::maybeIntroduce);
}

void LedgerLinkButton::maybeIntroduce()
{
    // Tested again because the call was queued and the state may have changed. Leaving here does
    // not use up the one request, so a button that becomes unlinked or visible later can still
    // ask.
    if (m_introAsked || m_status != LedgerLinkStatus::Unlinked || !claimIntroduction || !isVisible())
        return;
    // Set before the answer is known: a refusal is final for this button as well.
    m_introAsked = true;
    if (claimIntroduction())
        m_introDelay.start();
}

bool LedgerLinkButton::typingInWindow() const
{
    QWidget *focused = QApplication::focusWidget();
    // A line edit focused in another window does not hold the introduction back.
    return focused && focused->window() == window() && qobject_cast<QLineEdit *>(focused);
}

bool LedgerLinkButton::fullyInsideWindow() const
{
    if (!isVisible())
        return false;
    // Both rectangles are in the window's coordinates; a button that sticks out on one side fails
    // the test.
    const QRect inWindow(mapTo(window(), QPoint(0, 0)), size());
    return window()->rect().contains(inWindow);
}

// Unfolds the pill at once, then waits for the spotlight's claim and, if granted, for the
// spotlight itself. Without a spotlight the m_introEnd timer closes the introduction.
QCoro::Task<> LedgerLinkButton::startIntroduction()
{
    if (m_status != LedgerLinkStatus::Unlinked)
        co_return;
    QPointer<LedgerLinkButton> self(this);
    m_expanded = true;
    Q_EMIT expandedChanged(true);
    m_expandAnimation.stop();
    // Starting from the present value avoids a jump if the pill is still folding from before.
    m_expandAnimation.setStartValue(m_expand);
    m_expandAnimation.setEndValue(1.0);
    m_expandAnimation.start();
    // With reduced motion the glow and the light band are left out; the pill still unfolds to show
    // its text.
    if (!prefersReducedMotion()) {
        m_pulseAnimation.start();
        m_sweepAnimation.start();
    }
    m_introEnd.start();
    if (!fullyInsideWindow() || !claimSpotlight)
        co_return;
    auto claim = claimSpotlight();
    const bool granted = co_await std::move(claim);
    // While the claim was pending the button may have been deleted, hidden or moved out of view.
    // `self` comes first, since the last test uses the button.
    if (!self || !granted || !fullyInsideWindow())
        co_return;
    m_introEnd.stop(); // the spotlight ends the introduction when it closes
    auto spotlight = showLinkSpotlight(window(), QRect(mapTo(window(), QPoint(0, 0)), size()));
    // The button may be deleted while the spotlight is open, hence the test that follows. If a
    // press has already ended the introduction, stopIntroduction() finds nothing to fold.
    co_await std::move(spotlight);
    if (self)
        stopIntroduction();
}

void LedgerLinkButton::stopIntroduction(bool animated)
{
    // The timers stop before the test of m_expanded, so an introduction still in its delay is
    // cancelled too, with no signal since nothing had unfolded.
    m_introDelay.stop();
    m_introEnd.stop();
    if (!m_expanded)
        return;
    // Cleared before the signal, so that a slot calling back into this method returns early.
    m_expanded = false;
    Q_EMIT expandedChanged(false);
    m_expandAnimation.stop();
    m_pulseAnimation.stop();
    m_sweepAnimation.stop();
    // A stopped animation leaves its last value behind, and paintEvent() would go on drawing the
    // glow and the band from it.
    m_pulse = 0;
    m_sweep = 0;
    if (animated && !prefersReducedMotion()) {
        m_expandAnimation.setStartValue(m_expand);
        m_expandAnimation.setEndValue(0.0);
        m_expandAnimation.start();
    } else {
        // No animation runs to report this change, so the new size and the repaint are requested
        // by hand.
        m_expand = 0;
        updateGeometry();
        update();
    }
}

void LedgerLinkButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor tone = color();
    // One pixel is kept free on each side for the border and part of the glow.
    const QRectF pill = QRectF(rect()).adjusted(1, 1, -1, -1);
    const double radius = pill.height() / 2;

    if (m_pulse > 0) {
        // The glow around the pill.
        QColor glow = tone;
        glow.setAlphaF(0.28 * m_pulse);
        // Width and opacity rise together, to 3 px and 0.28 at the peak of the pulse.
        painter.setPen(QPen(glow, 3 * m_pulse));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(pill.adjusted(-0.5, -0.5, 0.5, 0.5), radius, radius);
    }
    QColor fill = tone;
    // The opacity is 0.12 at rest, 0.22 while pressed and 0.24 when unfolded; the border goes from
    // 0.55 to 0.90.
    fill.setAlphaF((isDown() ? 0.22 : 0.12) + 0.12 * m_expand);
    QColor border = tone;
    border.setAlphaF(0.55 + 0.35 * m_expand);
    QPainterPath shape;
    shape.addRoundedRect(pill, radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(border, 1));
    painter.drawPath(shape);

    // Right to left: the icon at the right end, the introduction's text after it.
    const QRectF icon(pill.right() - 7 - kIconSize, pill.center().y() - kIconSize / 2.0, kIconSize, kIconSize);
    // Folded, the pill has room for the icon alone, so it is centred; from the first steps of
    // unfolding it sits at the right end.
    if (m_expand < 0.01)
        painter.drawPixmap(QPointF(pill.center().x() - kIconSize / 2.0, icon.top()),
            tintedIcon(iconFor(m_status), tone, 32).pixmap(kIconSize, kIconSize));
    else
        painter.drawPixmap(icon.topLeft(), tintedIcon(iconFor(m_status), tone, 32).pixmap(kIconSize, kIconSize));
    if (m_expand > 0.01) {
        painter.save();
        // Until the pill has its full width the text is wider than its room; the clip keeps it and
        // the light band inside the rounded shape.
        painter.setClipPath(shape);
        QColor ink = m_dark ? kGold : QColor::fromRgba(Accent::goldInk);
        // The text stays invisible until m_expand passes about 0.29, when there is some room for
        // it, then fades in: 0.3 at half expansion, 1 at the end.
        ink.setAlphaF(std::clamp(m_expand * 1.4 - 0.4, 0.0, 1.0));
        painter.setPen(ink);
        painter.setFont(introFont());
        drawLeadingText(
            painter, QRectF(pill.left() + 6, pill.top(), icon.left() - 4 - pill.left() - 6, pill.height()), kIntroText);
        if (m_sweep > 0) {
            // A light band sweeping across the pill.
            const double x = pill.left() - 30 + (pill.width() + 60) * m_sweep;
            QLinearGradient band(QPointF(x - 18, 0), QPointF(x + 18, 0));
            band.setColorAt(0, QColor(255, 255, 255, 0));
            band.setColorAt(0.5, QColor(255, 255, 255, 110));
            band.setColorAt(1, QColor(255, 255, 255, 0));
            painter.fillRect(pill, band);
        }
        painter.restore();
    }
}

} // namespace varnelo
