/*
 * Shows one message over the bottom of its parent window, with either a time limit or an action
 * button. Both ways of showing set up the action and the text first, since place() takes the
 * height from them, and then settle the one timer they share. A filter on the window keeps the bar
 * in position while the window is resized.
 */
#include "ui/message_bar.h"

#include "ui/theme.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

namespace varnelo {

namespace {
constexpr int kMargin = 16;
constexpr int kMaxWidth = 560;
} // namespace

MessageBar::MessageBar(QWidget *window)
    : QFrame(window), m_label(new QLabel(this)), m_action(new QPushButton(this)), m_close(new QToolButton(this))
{
    setObjectName(QStringLiteral("messageBar"));
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 10, 10, 10);
    m_label->setWordWrap(true);
    layout->addWidget(m_label, 1);
    layout->addWidget(m_action);
    layout->addWidget(m_close);
    m_action->setFlat(true);
    m_action->hide();
    // Hiding comes first; done after the action, it would also take away a message the action has
    // just shown.
    connect(m_action, &QPushButton::clicked, this, [this] {
        hide();
        if (m_onAction)
            m_onAction();
    });
    m_close->setToolTip(QStringLiteral("إغلاق"));
    connect(m_close, &QToolButton::clicked, this, &QWidget::hide);
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &QWidget::hide);
    window->installEventFilter(this);
    hide();
}

void MessageBar::applyTheme(const Theme &theme)
{
    setStyleSheet(QStringLiteral("QFrame#messageBar { background: %1; border-radius: %3px; }"
                                 "QFrame#messageBar QLabel { color: %2; }")
                      .arg(theme.primary.name(), theme.onPrimary.name())
                      .arg(Radius::pill));
    m_label->setFont(theme.font(TypeScale::body, true));
    m_action->setFont(theme.font(TypeScale::body, true));
    m_action->setStyleSheet(QStringLiteral("color: %1; border: none; padding: 4px 10px;").arg(theme.onPrimary.name()));
    m_close->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/close.svg"), theme.onPrimary, 32));
}

void MessageBar::showPersistent(const QString &text, const QString &actionLabel, std::function<void()> action)
{
    m_onAction = std::move(action);
    m_action->setText(actionLabel);
    m_action->show();
    m_label->setText(text);
    place();
    show();
    raise();
    // A timer still running for an earlier message would hide this one.
    m_timer.stop();
}

void MessageBar::showMessage(const QString &text, int milliseconds)
{
    m_action->hide();
    m_onAction = nullptr;
    m_label->setText(text);
    place();
    show();
    raise();
    // Zero or less means no time limit; start() on a running timer begins the count again.
    if (milliseconds > 0)
        m_timer.start(milliseconds);
    else
        m_timer.stop();
}

void MessageBar::dismiss()
{
    m_timer.stop();
    m_action->hide();
    m_onAction = nullptr;
    m_label->clear();
    hide();
}

QString MessageBar::text() const
{
    return isVisible() ? m_label->text() : QString();
}

void MessageBar::place()
{
    const QWidget *window = parentWidget();
    // A window 1000 wide gives min(560, 968) = 560 and a left edge at 220; one 400 wide gives 368
    // and 16. The width is fixed before adjustSize() so that the height fits the text as wrapped
    // at that width.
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
