#include "widgets/page_frame.h"

#include "ui/theme.h"

#include <QBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QScrollArea>
#include <QShortcut>
#include <QToolButton>

namespace varnelo {

namespace {

constexpr int kBackIcon = 22;

} // namespace

PageBar frameAsPage(QWidget *page, const QString &title, QWidget *body, const std::function<void()> &close)
{
    PageBar bar{new QToolButton(page), new QLabel(title, page), new QHBoxLayout};
    bar.row->setContentsMargins(Spacing::l, 10, Spacing::l, 6);
    bar.row->setSpacing(Spacing::s);
    bar.back->setObjectName(QStringLiteral("back"));
    bar.back->setToolTip(QStringLiteral("رجوع"));
    bar.back->setAccessibleName(bar.back->toolTip());
    bar.back->setIconSize(QSize(kBackIcon, kBackIcon));
    bar.row->addWidget(bar.back);
    bar.title->setObjectName(QStringLiteral("title"));
    bar.row->addWidget(bar.title, 1);

    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar.row);
    layout->addWidget(body, 1);

    QObject::connect(bar.back, &QToolButton::clicked, page, close);
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::ALT | Qt::Key_Left)}) {
        auto *shortcut = new QShortcut(keys, page);
        QObject::connect(shortcut, &QShortcut::activated, page, close);
    }
    return bar;
}

ScrollColumn centredScrollColumn(int maxWidth, int spacing)
{
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::xl);
    auto *column = new QWidget(content);
    column->setMaximumWidth(maxWidth);
    auto *layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    centred->addWidget(column);
    auto *scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(content);
    return {scroll, column, layout};
}

QWidget *waitingPage(QWidget *indicator)
{
    auto *waiting = new QWidget;
    waiting->setObjectName(QStringLiteral("screen"));
    auto *layout = new QVBoxLayout(waiting);
    layout->addWidget(indicator, 0, Qt::AlignCenter);
    indicator->setObjectName(QStringLiteral("loading"));
    return waiting;
}

} // namespace varnelo
