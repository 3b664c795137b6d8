#include "screens/ai/ai_sheet_pieces.h"

#include "platform/reduced_motion.h"
#include "screens/ai/ai_sheet_colors.h"
#include "widgets/ai_assistant_button.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cmath>

namespace varnelo {

namespace {

using ai_sheet::css;
using ai_sheet::withAlpha;

QLabel *wrapped(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setFont(font);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    return label;
}

QWidget *box(const QString &name, const QColor &ground, const QColor &border, QWidget *parent)
{
    auto *frame = new QWidget(parent);
    frame->setObjectName(name);
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, css(ground), css(border))
                             .arg(Radius::tile));
    auto *layout = new QVBoxLayout(frame);
    layout->setContentsMargins(Spacing::m, Spacing::s + 2, Spacing::m, Spacing::s + 2);
    layout->setSpacing(Spacing::s);
    return frame;
}

} // namespace

AiAssistantBadge::AiAssistantBadge(QWidget *parent) : QWidget(parent), m_primary(QColor::fromRgba(Accent::linked))
{
    setFixedSize(40, 40);
}

void AiAssistantBadge::setPrimary(const QColor &primary)
{
    m_primary = primary;
    update();
}

void AiAssistantBadge::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient fill(0, 0, width(), height());
    fill.setColorAt(0, QColor::fromRgba(Accent::linked));
    fill.setColorAt(1, QColor::fromRgba(Accent::gold));
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(rect(), Radius::control, Radius::control);
    painter.drawPixmap(QRect(9, 9, 22, 22),
        tintedIcon(QStringLiteral(":/icons/ai/ai_assistant.svg"), Qt::white, 44).pixmap(22 * 2, 22 * 2));
}

AiVoiceButton::AiVoiceButton(QWidget *parent)
    : QAbstractButton(parent), m_primary(QColor::fromRgba(Accent::linked)), m_onPrimary(Qt::white)
{
    setObjectName(QStringLiteral("aiMicrophone"));
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setToolTip(QStringLiteral("اضغط الدائرة وتحدّث بأمرك"));
    setAccessibleName(QStringLiteral("الميكروفون"));
}

void AiVoiceButton::setPrimary(const QColor &primary, const QColor &onPrimary)
{
    m_primary = primary;
    m_onPrimary = onPrimary;
    update();
}

void AiVoiceButton::setRecording(bool recording, double level)
{
    m_recording = recording;
    m_level = level;
    setAccessibleName(recording ? QStringLiteral("إرسال التسجيل") : QStringLiteral("الميكروفون"));
    update();
}

void AiVoiceButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPointF centre = QRectF(rect()).center();
    const double radius = kSize / 2.0 * (m_recording ? 1.0 + 0.12 * m_level : 1.0);
    QColor fill = isEnabled() ? m_primary : withAlpha(m_primary, 0.35);
    if (m_recording) {
        // A ring that grows with the voice.
        painter.setPen(Qt::NoPen);
        painter.setBrush(withAlpha(assistantAmberBlend(m_primary, 0.55), 0.25 + 0.3 * m_level));
        painter.drawEllipse(centre, radius + 6, radius + 6);
    }
    QLinearGradient gradient(centre - QPointF(radius, radius), centre + QPointF(radius, radius));
    gradient.setColorAt(0, fill);
    gradient.setColorAt(1, isEnabled() ? assistantAmberBlend(m_primary, 0.55) : fill);
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(centre, radius, radius);
    const QString icon
        = m_recording ? QStringLiteral(":/icons/ai/send.svg") : QStringLiteral(":/icons/ai/microphone.svg");
    const int side = 28;
    painter.drawPixmap(QRectF(centre.x() - side / 2.0, centre.y() - side / 2.0, side, side).toRect(),
        tintedIcon(icon, Qt::white, side * 2).pixmap(side * 2, side * 2));
    if (hasFocus()) {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(palette().color(QPalette::WindowText), 2));
        painter.drawEllipse(centre, radius + 3, radius + 3);
    }
}

AiVoiceWave::AiVoiceWave(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("aiVoiceWave"));
    setFixedSize(sizeHint());
}

void AiVoiceWave::setLevels(const QList<double> &levels)
{
    m_levels = levels;
    update();
}

void AiVoiceWave::setColor(const QColor &color)
{
    m_color = color;
    update();
}

void AiVoiceWave::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(m_color);
    // Oldest to newest from left to right, whatever the text's direction: a wave is not text.
    const double step = double(width()) / std::max<qsizetype>(1, m_levels.size());
    for (qsizetype i = 0; i < m_levels.size(); ++i) {
        const double bar = std::max(3.0, m_levels[i] * height());
        painter.drawRoundedRect(QRectF(i * step + 1, (height() - bar) / 2, step - 2, bar), 1.5, 1.5);
    }
}

AiThinkingDots::AiThinkingDots(const Theme &theme, QWidget *parent)
    : QWidget(parent), m_theme(theme), m_pulse(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("aiThinking"));
    setFixedHeight(28);
    setMinimumWidth(150);
    m_pulse->setStartValue(0.0);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1200);
    m_pulse->setLoopCount(-1);
    connect(m_pulse, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
    if (!prefersReducedMotion())
        m_pulse->start();
}

void AiThinkingDots::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double t = m_pulse->state() == QAbstractAnimation::Running ? m_pulse->currentValue().toDouble() : 0;
    const bool rtl = layoutDirection() == Qt::RightToLeft;
    for (int i = 0; i < 3; ++i) {
        const double phase = std::sin((t - i * 0.18) * 2 * M_PI) * 0.5 + 0.5;
        QColor dot = m_theme.primary;
        dot.setAlphaF(0.35 + 0.65 * phase);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot);
        const double x = 8 + i * 12;
        painter.drawEllipse(QPointF(rtl ? width() - x : x, height() / 2.0), 4, 4);
    }
    painter.setPen(m_theme.hint);
    painter.setFont(m_theme.font(TypeScale::small));
    const QRect text = rtl ? QRect(0, 0, width() - 46, height()) : QRect(46, 0, width() - 46, height());
    painter.drawText(text, Qt::AlignLeading | Qt::AlignVCenter, QStringLiteral("أفهم أمرك…"));
}

QLabel *sheetNote(const QString &text, const Theme &theme, const QColor &color, QWidget *parent)
{
    QLabel *note = wrapped(text, theme.font(TypeScale::body), color, parent);
    note->setObjectName(QStringLiteral("aiNote"));
    return note;
}

QLabel *sheetHint(const QString &text, const Theme &theme, QWidget *parent)
{
    return wrapped(text, theme.font(TypeScale::small), theme.hint, parent);
}

QPushButton *sheetChip(const QString &text, const Theme &theme, QWidget *parent)
{
    auto *chip = new QPushButton(text, parent);
    chip->setFont(theme.font(TypeScale::label, true));
    chip->setFocusPolicy(Qt::TabFocus);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: %2; border: 1px solid %3; border-radius: %4px;"
                       " padding: 6px 14px; }"
                       "QPushButton:hover { background: %5; }"
                       "QPushButton:focus { border: 1.5px solid %1; }"
                       "QPushButton:disabled { color: %6; border-color: %7; }")
            .arg(css(theme.primaryInk), css(withAlpha(theme.primary, 0.10)), css(withAlpha(theme.primary, 0.35)))
            .arg(Radius::pill)
            .arg(css(withAlpha(theme.primary, 0.18)), css(theme.hint), css(theme.divider)));
    return chip;
}

QWidget *userBubble(const QString &text, const Theme &theme, int widest, QWidget *parent)
{
    QWidget *bubble = box(QStringLiteral("aiUserBubble"), theme.primary, theme.primary, parent);
    QLabel *line = wrapped(text, theme.font(TypeScale::body, true), theme.onPrimary, bubble);
    line->setObjectName(QStringLiteral("aiUserText"));
    // A wrapped label asks for one line's height at its narrowest: it is given the width of its
    // text, up to the bubble's widest, so that every line shows.
    const int room = std::max(80, widest - 2 * Spacing::m);
    line->setMinimumWidth(std::min(room, QFontMetrics(line->font()).horizontalAdvance(text) + 4));
    bubble->layout()->addWidget(line);
    bubble->setMaximumWidth(widest);
    return bubble;
}

QWidget *sheetErrorCard(const QString &text, const Theme &theme, QWidget *parent)
{
    QWidget *card
        = box(QStringLiteral("aiTurnError"), withAlpha(theme.error, 0.10), withAlpha(theme.error, 0.4), parent);
    QLabel *line = wrapped(text, theme.font(TypeScale::label, true), theme.error, card);
    line->setObjectName(QStringLiteral("aiTurnErrorText"));
    card->layout()->addWidget(line);
    return card;
}

QWidget *replyBox(const QString &text, const Theme &theme, QWidget *parent)
{
    QWidget *reply = box(QStringLiteral("aiReply"), theme.card, theme.divider, parent);
    QLabel *line = wrapped(text, theme.font(TypeScale::body), theme.onSurface, reply);
    line->setObjectName(QStringLiteral("aiReplyText"));
    reply->layout()->addWidget(line);
    return reply;
}

QWidget *questionBox(const QString &question, const Theme &theme, QWidget *parent)
{
    const QColor amber = QColor::fromRgba(Accent::gold);
    QWidget *frame = box(QStringLiteral("aiQuestion"), withAlpha(amber, 0.14), withAlpha(amber, 0.6), parent);
    auto *top = new QHBoxLayout;
    auto *icon = new QLabel(frame);
    icon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/ai/help.svg"), theme.dark ? theme.gold : theme.goldInk, 40).pixmap(20, 20));
    top->addWidget(icon, 0, Qt::AlignTop);
    QLabel *text = wrapped(question, theme.font(TypeScale::body, true), theme.onSurface, frame);
    text->setObjectName(QStringLiteral("aiQuestionText"));
    top->addWidget(text, 1);
    qobject_cast<QVBoxLayout *>(frame->layout())->addLayout(top);
    return frame;
}

} // namespace varnelo
