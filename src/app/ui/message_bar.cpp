#include "ui/message_bar.h"

#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

namespace varnelo {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
} // namespace

MessageBar::MessageBar(QWidget *window) : QFrame(window), m_label(new QLabel(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_close);
    m_close->setToolTip(QStringLiteral("إغلاق"));
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

void MessageBar::applyTheme(const Theme &theme)
{
    setStyleSheet(QStringLiteral("QFrame#messageBar { background: %1; border-radius: 14px; }"
                                 "QFrame#messageBar QLabel { color: %2; }")
                      .arg(theme.primary.name(), theme.onPrimary.name()));
    m_label->setFont(theme.font(10.5, true));
    m_close->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.onPrimary, 32));
}

void MessageBar::showMessage(const QString &text, int milliseconds)
{
    m_label->setText(text);
    place();
    show();
    raise();
    if (milliseconds > 0)
        m_timer.start(milliseconds);
    else
        m_timer.stop();
}

QString MessageBar::text() const
{
    return isVisible() ? m_label->text() : QString();
}

void MessageBar::place()
{
    const QWidget *window = parentWidget();
    const int width = std::min(kMaxWidth, window->width() - 2 * kMargin);
    setFixedWidth(width);
    adjustSize();
    move((window->width() - width) / 2, window->height() - height() - kMargin);
}

bool MessageBar::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible())
        place();
    return QFrame::eventFilter(watched, event);
}

} // namespace varnelo
