#pragma once

#include "app_state/notebook_pages.h"

#include <QWidget>

class QLabel;
class QParallelAnimationGroup;

namespace varnelo {

class LedgerPageView;

// The paged view: one page at a time. Changing page slides the old page out and the new one in
// (300 ms); page n + 1 lies to the left of page n, as in a right-to-left book. A horizontal swipe
// of the wheel or touchpad asks for the neighbouring page.
class LedgerPager : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 300;

    explicit LedgerPager(QWidget *parent = nullptr);
    LedgerPageView *view() const { return m_view; }
    // Shows `pages.pages()[index]`; slides when `animated` and the page changes. `force` rewrites
    // even the cell being typed into (the rows were read again).
    void showIndex(const NotebookPages &pages, int index, bool animated, bool force = false);
    int index() const { return m_index; }
    bool sliding() const;

Q_SIGNALS:
    void swipeRequested(int step);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    LedgerPageView *m_view;
    QLabel *m_leaving;
    QParallelAnimationGroup *m_slide;
    int m_index = -1;
    int m_wheel = 0;
};

} // namespace varnelo
