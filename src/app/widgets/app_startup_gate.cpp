/*
 * Runs a loading coroutine handed in by the owner and mirrors its course on screen. startPass,
 * called by the owner or the retry button, admits one pass at a time; runPass awaits the loader
 * and either emits the result or keeps the failure. showState derives the visible widgets from the
 * failure, the loading flag and the progress text. The constructor shows the waiting view but
 * starts no load.
 */
#include "widgets/app_startup_gate.h"

#include "startup/varnelo_startup.h"
#include "ui/theme.h"
#include "widgets/busy_indicator.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace varnelo {

namespace {
constexpr int kMaxColumnWidth = 460;
constexpr int kIconSize = 64;
} // namespace

AppStartupGate::AppStartupGate(Load load, QString temporaryFolder, QWidget *parent)
    : QWidget(parent), m_load(std::move(load)), m_temporaryFolder(std::move(temporaryFolder)), m_icon(new QLabel(this)),
      m_title(new QLabel(this)), m_text(new QLabel(this)), m_busy(new BusyIndicator(40, this)),
      m_retry(new QPushButton(QStringLiteral("إعادة المحاولة"), this))
{
    setObjectName(QStringLiteral("screen"));
    // A QWidget subclass does not paint a style sheet background by itself; this attribute turns
    // it on.
    setAttribute(Qt::WA_StyledBackground);
    const Theme theme = Theme::startup();
    setStyleSheet(theme.styleSheet());

    auto *column = new QWidget(this);
    column->setMaximumWidth(kMaxColumnWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setSpacing(14);
    m_icon->setAlignment(Qt::AlignCenter);
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setFont(theme.font(TypeScale::figure, true));
    m_text->setAlignment(Qt::AlignCenter);
    m_text->setWordWrap(true);
    m_text->setFont(theme.font(TypeScale::bodyStrong));
    m_busy->setColor(theme.primary);
    m_retry->setObjectName(QStringLiteral("filled"));
    m_retry->setFont(theme.font(TypeScale::bodyStrong, true));
    m_retry->setIcon(tintedIcon(QStringLiteral(":/icons/tabs/refresh.svg"), theme.onPrimary));
    // The casts give the braced list one common element type, which the loop needs.
    for (QWidget *w : {static_cast<QWidget *>(m_icon), static_cast<QWidget *>(m_title), static_cast<QWidget *>(m_text)})
        layout->addWidget(w);
    layout->addWidget(m_busy, 0, Qt::AlignHCenter);
    layout->addWidget(m_retry, 0, Qt::AlignHCenter);
    connect(m_retry, &QPushButton::clicked, this, &AppStartupGate::startPass);

    // Centred, and scrolling when the window is too small for it.
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *centred = new QVBoxLayout(content);
    centred->addStretch();
    centred->addWidget(column, 0, Qt::AlignHCenter);
    centred->addStretch();
    auto *scroll = new QScrollArea(this);
    // Lets the content grow to the size of the view; without it the stretches would have no spare
    // height in which to centre the column.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    showState();
}

void AppStartupGate::startPass()
{
    // Two passes at once would overwrite each other's failure and progress text.
    if (m_loading)
        return;
    runPass();
}

QCoro::Task<> AppStartupGate::runPass()
{
    // The widget can be destroyed while the coroutine is suspended. The guard then turns null, and
    // it is tested after the wait before any member is touched.
    QPointer<AppStartupGate> self(this);
    // Set before showState, which reads both values: the old failure gives way to the busy view.
    // The progress text stays as it was until the loader reports a new one.
    m_loading = true;
    m_failure.reset();
    showState();
    try {
        // The callback holds its own copy of the guard, so a report that arrives after the widget
        // is gone is ignored.
        auto pass = m_load([self](const QString &text) {
            if (self) {
                self->m_progressText = text;
                self->showState();
            }
        });
        AppState *state = co_await std::move(pass);
        if (!self)
            co_return;
        // Cleared before the signal, so a slot that reads loading() sees false.
        m_loading = false;
        Q_EMIT loaded(state);
    } catch (const std::exception &error) {
        if (!self)
            co_return;
        m_failure = startupFailureToShow(error, m_temporaryFolder);
        // Cleared before showState, which would otherwise show the retry button disabled.
        m_loading = false;
        showState();
    }
}

void AppStartupGate::showState()
{
    const Theme theme = Theme::startup();
    const bool failed = m_failure.has_value();
    const QString icon
        = failed ? QStringLiteral(":/icons/tabs/refresh.svg") : QStringLiteral(":/icons/tabs/notebooks.svg");
    m_icon->setPixmap(tintedIcon(icon, theme.primary, kIconSize * 2).pixmap(kIconSize, kIconSize));
    m_title->setText(failed ? m_failure->title() : QStringLiteral("فارنيلو"));
    // A failure without a message leaves the last progress text under its title, which tells how
    // far the pass came.
    m_text->setText(failed && !m_failure->message().isEmpty() ? m_failure->message() : m_progressText);
    m_busy->setVisible(!failed);
    m_retry->setVisible(failed);
    m_retry->setEnabled(!m_loading);
}

} // namespace varnelo
