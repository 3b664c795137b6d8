/*
 * Lays out a label, an amount and a link button in one row and paints a tinted background behind
 * them. The button's expandedChanged signal drives the label's fade, while its clicks are passed
 * on as linkPressed. Content, link status and theme arrive through separate setters; the kind of
 * total and the theme are kept as members, because restyle() and paintEvent() both choose fonts
 * and colours from them.
 */
#include "widgets/linked_total_row.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>

namespace varnelo {

LinkedTotalRow::LinkedTotalRow(QWidget *parent)
    : QWidget(parent), m_label(new QLabel(this)), m_amount(new QLabel(this)), m_button(new LedgerLinkButton(this)),
      m_labelFade(new QGraphicsOpacityEffect(m_label)),
      m_labelAnimation(new QPropertyAnimation(m_labelFade, "opacity", this))
{
    setFixedHeight(kHeight);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(14, 0, 14, 0);
    row->setSpacing(10);
    m_label->setTextFormat(Qt::PlainText);
    m_label->setMinimumWidth(20);
    // The label's own text width is ignored, so a long label is cut short instead of widening the
    // row; its tool tip holds the full text.
    m_label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_amount->setTextFormat(Qt::PlainText);
    m_amount->setLayoutDirection(Qt::LeftToRight);
    row->addWidget(m_label, 1);
    row->addWidget(m_amount);
    row->addWidget(m_button);
    // Set explicitly because a QGraphicsOpacityEffect starts at 0.7.
    m_labelFade->setOpacity(1);
    m_labelFade->setEnabled(false); // only while fading: the label stays crisp otherwise
    m_label->setGraphicsEffect(m_labelFade);
    m_labelAnimation->setDuration(kLabelFadeMs);
    m_labelAnimation->setEasingCurve(QEasingCurve::OutCubic);
    // A label faded out to 0 needs the effect left on, or it would reappear at full strength; at 1
    // the effect is switched off.
    connect(m_labelAnimation, &QPropertyAnimation::finished, this,
        [this] { m_labelFade->setEnabled(m_labelFade->opacity() < 1); });
    connect(m_button, &LedgerLinkButton::expandedChanged, this, [this](bool expanded) {
        m_labelFade->setEnabled(true);
        m_labelAnimation->stop();
        // Starting from the present opacity lets a change in mid-fade turn round without a jump:
        // collapsing at 0.4 runs from 0.4 to 1.
        m_labelAnimation->setStartValue(m_labelFade->opacity());
        m_labelAnimation->setEndValue(expanded ? 0.0 : 1.0);
        m_labelAnimation->start();
    });
    connect(m_button, &LedgerLinkButton::clicked, this, &LinkedTotalRow::linkPressed);
}

void LinkedTotalRow::setLink(LedgerLinkStatus status, bool offerIntroduction)
{
    m_button->setStatus(status);
    const bool offered = offerIntroduction && status == LedgerLinkStatus::Unlinked;
    // The button gets copies of the claims, so they must be set on the row before this call and be
    // in place before offerIntroduction() runs. When nothing is offered, both are cleared, which
    // takes back an earlier offer.
    m_button->claimIntroduction = offered ? claimIntroduction : nullptr;
    m_button->claimSpotlight = offered ? claimSpotlight : nullptr;
    if (offered)
        m_button->offerIntroduction();
}

double LinkedTotalRow::labelOpacity() const
{
    // A disabled effect does not touch the drawing, so its stored value is then not what is seen.
    return m_labelFade->isEnabled() ? m_labelFade->opacity() : 1.0;
}

void LinkedTotalRow::setContent(const QString &label, const QString &amount, bool notebookTotal)
{
    // Compared before the member is overwritten; fonts and colours depend on the kind of total,
    // not on the texts.
    const bool restyleNeeded = notebookTotal != m_notebookTotal;
    m_notebookTotal = notebookTotal;
    if (m_label->text() != label) {
        m_label->setText(label);
        m_label->setToolTip(label);
    }
    if (m_amount->text() != amount)
        m_amount->setText(amount);
    if (restyleNeeded)
        restyle();
}

QString LinkedTotalRow::label() const
{
    return m_label->text();
}
QString LinkedTotalRow::amount() const
{
    return m_amount->text();
}

void LinkedTotalRow::applyTheme(const Theme &theme)
{
    m_theme = theme;
    restyle();
}

void LinkedTotalRow::restyle()
{
    m_label->setFont(m_theme.pixelFont(m_notebookTotal ? 14 : 12, true));
    m_amount->setFont(m_theme.pixelFont(m_notebookTotal ? 16 : 13, true));
    m_label->setStyleSheet(QStringLiteral("color: %1;").arg(m_theme.onSurface.name()));
    m_button->setDark(m_theme.dark);
    m_amount->setStyleSheet(
        QStringLiteral("color: %1;").arg((m_notebookTotal ? m_theme.primaryInk : m_theme.onSurface).name()));
    // The background reads the theme and the kind of total directly, so it has to be asked to
    // repaint.
    update();
}

void LinkedTotalRow::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = m_notebookTotal ? m_theme.primary : m_theme.onSurface;
    fill.setAlphaF(m_notebookTotal ? (m_theme.dark ? 0.20 : 0.10) : 0.05);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
}

} // namespace varnelo
