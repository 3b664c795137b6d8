/*
 * Shows one notebook page at a time and animates the change between two. There is a single page
 * view, so a slide moves a picture of the old page out while the view, already holding the new
 * page, moves in. Sideways scrolling only emits swipeRequested; the index changes when showIndex
 * is called.
 */
#include "widgets/ledger_pager.h"

#include "platform/reduced_motion.h"
#include "widgets/ledger_page_view.h"

#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QWheelEvent>

namespace varnelo {

LedgerPager::LedgerPager(QWidget *parent)
    : QWidget(parent), m_view(new LedgerPageView(this)), m_leaving(new QLabel(this)),
      m_slide(new QParallelAnimationGroup(this))
{
    m_leaving->hide();
    m_leaving->setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(m_slide, &QParallelAnimationGroup::finished, this, [this] {
        m_leaving->hide();
        m_view->move(0, 0);
    });
}

bool LedgerPager::sliding() const
{
    return m_slide->state() == QAbstractAnimation::Running;
}

void LedgerPager::showIndex(const NotebookPages &pages, int index, bool animated, bool force)
{
    if (index < 0 || index >= pages.pages().size())
        return;
    // Taken before m_index is overwritten, as is the direction.
    const bool changed = index != m_index;
    const int direction = index > m_index ? 1 : -1;
    if (m_slide->state() == QAbstractAnimation::Running)
        m_slide->stop();
    // A slide stopped halfway leaves the view off its place, and the picture below takes its
    // geometry from it.
    m_view->move(0, 0);
    // The first page has nothing to slide out, and a hidden pager or reduced motion goes straight
    // to the new page.
    if (changed && animated && m_index >= 0 && isVisible() && !prefersReducedMotion()) {
        // The picture has to be taken before showPage writes the new page into the same view.
        m_leaving->setPixmap(m_view->grab());
        m_leaving->setGeometry(m_view->geometry());
        m_leaving->show();
        m_leaving->raise();
        // Forward in a right-to-left book: the old page leaves to the right, the next comes from the left.
        const int w = width();
        // Clearing the group also deletes the two animations of the previous slide.
        m_slide->clear();
        auto *out = new QPropertyAnimation(m_leaving, "pos");
        out->setStartValue(QPoint(0, 0));
        // Going from index 2 to 3 at a width of 800, the old page moves from 0 to 800 and the new
        // one from -800 to 0.
        out->setEndValue(QPoint(direction * w, 0));
        auto *in = new QPropertyAnimation(m_view, "pos");
        in->setStartValue(QPoint(-direction * w, 0));
        in->setEndValue(QPoint(0, 0));
        for (auto *a : {out, in}) {
            a->setDuration(kSlideMs);
            a->setEasingCurve(QEasingCurve::InOutCubic);
            m_slide->addAnimation(a);
        }
        m_view->move(-direction * w, 0);
        m_index = index;
        m_view->showPage(pages, pages.pages()[index], true);
        m_slide->start();
        return;
    }
    m_index = index;
    // With the same index and no force, the cell being typed into can keep its text.
    m_view->showPage(pages, pages.pages()[index], changed || force);
}

void LedgerPager::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    m_view->setGeometry(0, 0, width(), height());
}

void LedgerPager::wheelEvent(QWheelEvent *event)
{
    const int dx = event->angleDelta().x();
    if (dx == 0 || std::abs(dx) < std::abs(event->angleDelta().y())) {
        QWidget::wheelEvent(event);
        return;
    }
    // A deliberate sideways swipe turns one page; the rest of the gesture is ignored until it ends.
    m_wheel += dx;
    // Two sideways steps of 120 reach the threshold, and opposite ones cancel out. One large delta
    // still asks for a single page, and during a slide the sum is kept but nothing is emitted.
    if (std::abs(m_wheel) >= 240 && !sliding()) {
        // Swiping to the right in a right-to-left book moves forward.
        Q_EMIT swipeRequested(m_wheel > 0 ? 1 : -1);
        m_wheel = 0;
    }
    if (event->phase() == Qt::ScrollEnd || event->phase() == Qt::NoScrollPhase)
        m_wheel = event->phase() == Qt::ScrollEnd ? 0 : m_wheel;
    event->accept();
}

} // namespace varnelo
