#include "widgets/page_strip.h"

#include "widgets/common.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVariantAnimation>

namespace varnelo {

namespace {

// A gradient from the strip's background to transparent over one end.
class StripFade : public QWidget {
public:
    StripFade(bool atStart, QWidget *parent) : QWidget(parent), m_atStart(atStart)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    QColor color;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        // The start is at the right: opaque at the outer edge, clear towards the middle.
        QLinearGradient g(
            m_atStart ? QPointF(width(), 0) : QPointF(0, 0), m_atStart ? QPointF(0, 0) : QPointF(width(), 0));
        QColor clear = color;
        clear.setAlpha(0);
        g.setColorAt(0, color);
        g.setColorAt(1, clear);
        painter.fillRect(rect(), g);
    }

private:
    bool m_atStart;
};

} // namespace

PageStrip::PageStrip(QWidget *parent)
    : QScrollArea(parent), m_row(new QWidget), m_startFade(new StripFade(true, this)),
      m_endFade(new StripFade(false, this)), m_scroll(new QVariantAnimation(this)), m_press(new QTimer(this))
{
    // Laid out left to right inside, with the chips placed from the right: scroll values then map
    // plainly to positions, and page 1 still stands at the right.
    setLayoutDirection(Qt::LeftToRight);
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFixedHeight(46);
    viewport()->setAutoFillBackground(false);
    setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    auto *layout = new QHBoxLayout(m_row);
    layout->setDirection(QBoxLayout::RightToLeft);
    layout->setContentsMargins(6, 5, 6, 5);
    layout->setSpacing(Spacing::s);
    m_row->setAutoFillBackground(false);
    setWidget(m_row);
    m_row->installEventFilter(this); // the fades follow every move and size change of the chips
    m_scroll->setDuration(240);
    m_scroll->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_scroll, &QVariantAnimation::valueChanged, this,
        [this](const QVariant &v) { horizontalScrollBar()->setValue(v.toInt()); });
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, &PageStrip::updateFades);
    connect(horizontalScrollBar(), &QScrollBar::rangeChanged, this, &PageStrip::updateFades);
    m_press->setSingleShot(true);
    m_press->setInterval(kLongPressMs);
    connect(m_press, &QTimer::timeout, this, [this] {
        m_longPressed = true;
        if (m_pressed >= 0)
            Q_EMIT deleteRequested(m_pressed);
    });
    m_startFade->hide();
    m_endFade->hide();
}

QToolButton *PageStrip::chip(int index) const
{
    return index >= 0 && index < m_chips.size() ? m_chips[index] : nullptr;
}

void PageStrip::applyTheme(const Theme &theme, const QColor &ink)
{
    m_theme = theme;
    m_ink = ink;
    static_cast<StripFade *>(m_startFade)->color = theme.card;
    static_cast<StripFade *>(m_endFade)->color = theme.card;
    restyle();
}

void PageStrip::setPages(const QList<int> &pages, int currentIndex)
{
    // Called on every change of the program's state: unchanged chips are left as they are.
    if (pages == m_pageNumbers && currentIndex == m_current)
        return;
    m_pageNumbers = pages;
    while (m_chips.size() > pages.size())
        delete m_chips.takeLast();
    while (m_chips.size() < pages.size()) {
        auto *chip = new QToolButton(m_row);
        chip->setLayoutDirection(Qt::RightToLeft); // a chip in the left-to-right strip reads right to left
        chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        chip->setIconSize(QSize(16, 16));
        chip->setToolTip(QStringLiteral("اضغط مطولاً لحذف الصفحة"));
        chip->setAccessibleDescription(QStringLiteral("اضغط Delete لحذف الصفحة"));
        chip->setFocusPolicy(Qt::TabFocus); // a click never takes the focus from a cell
        chip->installEventFilter(this);
        m_row->layout()->addWidget(chip);
        chip->show(); // children added to a shown strip are hidden until shown
        m_chips.append(chip);
    }
    for (int i = 0; i < pages.size(); ++i) {
        m_chips[i]->setText(QStringLiteral("صفحة ") + QString::number(pages[i]));
        m_chips[i]->setAccessibleName(m_chips[i]->text()); // not the long-press hint of its tooltip
    }
    m_current = currentIndex;
    restyle();
    fitRow();
    updateFades();
}

void PageStrip::fitRow()
{
    // Sized from its layout directly: adjustSize() on a strip not yet shown is deferred.
    m_row->layout()->activate();
    m_row->resize(m_row->layout()->sizeHint().expandedTo(QSize(0, height())));
}

void PageStrip::restyle()
{
    const QIcon plain = tintedIcon(QStringLiteral(":/icons/notebook/page.svg"), m_theme.primary, 32);
    const QIcon selected = tintedIcon(QStringLiteral(":/icons/notebook/page.svg"), m_ink, 32);
    const QString border = m_theme.divider.name(QColor::HexArgb);
    for (int i = 0; i < m_chips.size(); ++i) {
        const bool current = i == m_current;
        m_chips[i]->setIcon(current ? selected : plain);
        m_chips[i]->setFont(m_theme.font(TypeScale::small, current));
        m_chips[i]->setStyleSheet(
            QStringLiteral("QToolButton { background: %1; color: %2; border: 1px solid %3; border-radius: %4px;"
                           " padding: 4px 12px; }")
                .arg(current ? m_theme.primary.name() : m_theme.card.name(),
                    current ? m_ink.name() : m_theme.onSurface.name(), current ? m_theme.primary.name() : border)
                .arg(Radius::button));
    }
}

void PageStrip::setFades(bool on)
{
    m_fades = on;
    updateFades();
}

bool PageStrip::startFaded() const
{
    return m_startFade->isVisible();
}
bool PageStrip::endFaded() const
{
    return m_endFade->isVisible();
}

void PageStrip::updateFades()
{
    const int fadeWidth = std::max(1, qRound(width() * kFadeShare));
    m_startFade->setGeometry(width() - fadeWidth, 0, fadeWidth, height());
    m_endFade->setGeometry(0, 0, fadeWidth, height());
    // Chips hidden beyond the right edge (the start) or the left edge (the end), by more than 1 px.
    const int contentX = m_row->x();
    const bool hiddenAtStart = contentX + m_row->width() - viewport()->width() > 1;
    const bool hiddenAtEnd = contentX < -1;
    m_startFade->setVisible(m_fades && hiddenAtStart);
    m_endFade->setVisible(m_fades && hiddenAtEnd);
    m_startFade->raise();
    m_endFade->raise();
    m_startFade->update();
    m_endFade->update();
}

void PageStrip::scrollToCurrent(bool animated)
{
    QToolButton *current = chip(m_current);
    if (!current)
        return;
    fitRow();
    QScrollBar *bar = horizontalScrollBar();
    const int target
        = std::clamp(current->geometry().center().x() - viewport()->width() / 2, bar->minimum(), bar->maximum());
    m_scroll->stop();
    if (!animated || target == bar->value()) {
        bar->setValue(target);
        return;
    }
    m_scroll->setStartValue(bar->value());
    m_scroll->setEndValue(target);
    m_scroll->start();
}

void PageStrip::resizeEvent(QResizeEvent *event)
{
    QScrollArea::resizeEvent(event);
    // Until the strip has its size the scroll range is unknown: keep the current chip in the middle.
    scrollToCurrent(false);
    updateFades();
}

bool PageStrip::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_row) {
        const bool handled = QScrollArea::eventFilter(watched, event); // updates the scroll range first
        // A strip sized while hidden gets its resize only when shown: centre the current chip then.
        if (event->type() == QEvent::Resize && m_scroll->state() != QAbstractAnimation::Running)
            scrollToCurrent(false);
        if (event->type() == QEvent::Move || event->type() == QEvent::Resize)
            updateFades();
        return handled;
    }
    const int index = int(m_chips.indexOf(static_cast<QToolButton *>(watched)));
    if (index < 0)
        return QScrollArea::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_pressed = index;
            m_longPressed = false;
            m_press->start();
        }
        break;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            m_press->stop();
            const bool inside = static_cast<QToolButton *>(watched)->rect().contains(
                static_cast<QMouseEvent *>(event)->position().toPoint());
            if (!m_longPressed && inside && m_pressed == index)
                Q_EMIT pageSelected(index);
            m_pressed = -1;
        }
        break;
    case QEvent::KeyPress: {
        // From the keyboard: Enter or Space opens the page, Delete asks to delete it.
        const auto *key = static_cast<QKeyEvent *>(event);
        if (activatesItem(key)) {
            Q_EMIT pageSelected(index);
            return true;
        }
        if (key->key() == Qt::Key_Delete && key->modifiers() == Qt::NoModifier) {
            Q_EMIT deleteRequested(index);
            return true;
        }
        break;
    }
    case QEvent::ContextMenu: Q_EMIT deleteRequested(index); return true;
    default: break;
    }
    return QScrollArea::eventFilter(watched, event);
}

} // namespace varnelo
