/*
 * Covers a window with a child widget that paints a dark sheet with a round opening over a given
 * rectangle and holds a card with text and a button. showLinkSpotlight() creates it, fades it in
 * unless motion is reduced, and suspends until it is destroyed. Destruction is what ends the wait:
 * a press, a closing key and the card's button go through close(), and losing the window has the
 * same effect. The ring and the card's place both derive from hole(), which keeps them in line.
 */
#include "widgets/link_spotlight.h"

#include "async/when_destroyed.h"
#include "platform/reduced_motion.h"
#include "ui/theme.h"

#include <QApplication>
#include <QCoreApplication>
#include <QCoroFuture>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {
const QColor kGold = QColor::fromRgba(Accent::gold);
constexpr int kEdge = 16;
constexpr int kGap = 14;
} // namespace

LinkSpotlight::LinkSpotlight(QWidget *window, QRect button)
    : QWidget(window), m_button(button), m_card(new QWidget(this))
{
    setObjectName(QStringLiteral("linkSpotlight"));
    setAccessibleName(QStringLiteral("إغلاق التلميح"));
    setFocusPolicy(Qt::StrongFocus);
    // Must come before the card is placed, since cardGeometry() reads this widget's own width and
    // height.
    setGeometry(window->rect());

    // The program's colours as applied to the window (light or dark).
    const Theme theme = Theme::startup();
    const QPalette colours = window->palette();
    m_card->setObjectName(QStringLiteral("spotlightCard"));
    // Lets a plain QWidget draw the background its style sheet gives it.
    m_card->setAttribute(Qt::WA_StyledBackground);
    m_card->setStyleSheet(QStringLiteral("QWidget#spotlightCard { background: %1; border-radius: %3px; }"
                                         "QLabel { color: %2; background: transparent; }")
                              .arg(colours.color(QPalette::Button).name(), colours.color(QPalette::WindowText).name())
                              .arg(Radius::tile));
    auto *layout = new QVBoxLayout(m_card);
    layout->setContentsMargins(18, 16, 18, 14);
    layout->setSpacing(Spacing::s);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(m_card);
    icon->setPixmap(tintedIcon(QStringLiteral(":/icons/notebook/add_link.svg"), kGold, 48).pixmap(24, 24));
    auto *heading = new QLabel(QStringLiteral("جديد: اربط المجموع بحساب العميل"), m_card);
    heading->setFont(theme.font(TypeScale::emphasis, true));
    heading->setWordWrap(true);
    top->addWidget(icon);
    top->addWidget(heading, 1);
    layout->addLayout(top);
    auto *text = new QLabel(QStringLiteral("اضغط هنا لترحيل المجموع إلى حساب العميل بنفس اسم الدفتر. أي تعديل لاحق على "
                                           "الأصناف يحدّث المبلغ في حسابه تلقائياً."),
        m_card);
    text->setWordWrap(true);
    text->setFont(theme.font(TypeScale::label));
    layout->addWidget(text);
    auto *understood = new QPushButton(QStringLiteral("فهمت"), m_card);
    understood->setFont(theme.font(TypeScale::body, true));
    understood->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: #1F1400; border: none; border-radius: %2px;"
                       " min-height: 32px; padding: 0 20px; }")
            .arg(kGold.name())
            .arg(Radius::pill));
    layout->addWidget(understood, 0, Qt::AlignLeading);
    connect(understood, &QPushButton::clicked, this, &LinkSpotlight::close);
    // The 32 is kEdge on both sides: a 280 px window gives a 248 px card, a 500 px window the full
    // 300.
    m_card->setFixedWidth(std::min(kCardMaxWidth, window->width() - 32));
    // With the width fixed, this finds the height the wrapped text needs. cardGeometry() then
    // takes that size as given and only chooses the position.
    m_card->adjustSize();
    m_card->setGeometry(cardGeometry());
}

QRectF LinkSpotlight::hole() const
{
    // The longer side decides, so the opening is a circle for any button shape: 40 by 32 gives 20
    // + 14 = 34, a square of 68 px around the centre.
    const double radius = std::max(m_button.width(), m_button.height()) / 2.0 + kHoleMargin;
    const QPointF centre = QRectF(m_button).center();
    return QRectF(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
}

QRect LinkSpotlight::cardGeometry() const
{
    // Centred on the button but kept 16 px inside the window; below the hole when the button is
    // in the upper half, above it otherwise.
    const QSize size = m_card->size();
    // In a 400 px window a 300 px card for a button centred at 380 would start at 230; the upper
    // bound 400 - 16 - 300 pulls it back to 84. The inner max keeps that bound from falling below
    // kEdge in a narrow window, as std::clamp is undefined when its bounds cross.
    const int x
        = std::clamp(m_button.center().x() - size.width() / 2, kEdge, std::max(kEdge, width() - kEdge - size.width()));
    const QRectF ring = hole();
    const bool below = m_button.center().y() < height() / 2;
    const int y = below ? int(ring.bottom()) + kGap : int(ring.top()) - kGap - size.height();
    return QRect(QPoint(x, y), size);
}

void LinkSpotlight::close()
{
    // Deletion is left to the event loop, so the handler that called this can still return into a
    // live object. Further calls before then change nothing.
    deleteLater();
}

void LinkSpotlight::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath dim;
    // A point inside both the rectangle and the circle is crossed twice and so stays unfilled,
    // which leaves the button undimmed.
    dim.setFillRule(Qt::OddEvenFill);
    dim.addRect(rect());
    dim.addEllipse(hole());
    painter.fillPath(dim, QColor(0, 0, 0, int(255 * 0.62)));
    // A soft gold glow, then the ring.
    for (int i = 3; i >= 1; --i) {
        QColor glow = kGold;
        // From the outside in, the strokes are 12, 8 and 4 px wide with alpha 10, 15 and 30. They
        // overlap, so the glow is strongest at the ring.
        glow.setAlpha(30 / i);
        painter.setPen(QPen(glow, 4.0 * i));
        painter.drawEllipse(hole());
    }
    painter.setPen(QPen(kGold, 2.5));
    painter.drawEllipse(hole());
}

// A press on the card or its labels arrives here too, because they leave it unhandled. It is
// consumed here, so a press inside the opening closes the spotlight without pressing the button
// beneath.
void LinkSpotlight::mousePressEvent(QMouseEvent *)
{
    close();
}

// Reached only while the spotlight has the focus, which it does not take from a line edit. Other
// keys are swallowed without effect.
void LinkSpotlight::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Return || event->key() == Qt::Key_Space)
        close();
}

void LinkSpotlight::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Both the side margins and the choice of above or below depend on the new size.
    m_card->setGeometry(cardGeometry());
}

QCoro::Task<> showLinkSpotlight(QWidget *window, QRect button)
{
    // The focus is never taken from a field being typed into; taken from anything else, it goes
    // back when the spotlight closes.
    const QPointer<QWidget> focused = QApplication::focusWidget();
    // Decided before the spotlight is shown and used again after it closes, so the focus is given
    // back only if it was taken.
    const bool typing = qobject_cast<QLineEdit *>(focused.data()) != nullptr;
    QPointer<LinkSpotlight> spotlight = new LinkSpotlight(window, button);
    spotlight->show();
    spotlight->raise();
    if (!typing)
        spotlight->setFocus();
    if (!prefersReducedMotion()) {
        auto *effect = new QGraphicsOpacityEffect(spotlight);
        spotlight->setGraphicsEffect(effect);
        auto *fade = new QPropertyAnimation(effect, "opacity", spotlight);
        fade->setDuration(LinkSpotlight::kFadeMs);
        fade->setStartValue(0.0);
        fade->setEndValue(1.0);
        // The effect goes once the fade ends: the card's text stays crisp.
        QObject::connect(
            fade, &QPropertyAnimation::finished, spotlight, [spotlight] { spotlight->setGraphicsEffect(nullptr); });
        // The animation deletes itself at its end; as a child of the spotlight it also goes when
        // that is closed in mid-fade.
        fade->start(QAbstractAnimation::DeleteWhenStopped);
    }
    // Closing deletes the spotlight (so does closing the window).
    QFuture<void> closed = whenDestroyed(spotlight);
    // The spotlight is gone after this line and must not be touched. The earlier focus widget may
    // have gone too, hence its QPointer.
    co_await closed;
    if (focused && !typing)
        focused->setFocus();
}

} // namespace varnelo
