#pragma once

#include "ui/theme.h"

#include <QScrollArea>

class QToolButton;
class QVariantAnimation;

namespace varnelo {

// The row of page chips ("صفحة n"): tap selects a page, a long press or right-click asks to delete
// it. The current chip is scrolled to the middle after every change. With fades on, the strip's
// ends fade out while more chips lie hidden beyond them.
class PageStrip : public QScrollArea {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 550;
    static constexpr double kFadeShare = 0.045;

    explicit PageStrip(QWidget *parent = nullptr);
    void applyTheme(const Theme &theme, const QColor &ink);
    void setPages(const QList<int> &pages, int currentIndex);
    void setFades(bool on);
    // Scrolls the current chip to the middle (240 ms unless `animated` is false).
    void scrollToCurrent(bool animated = true);

    QToolButton *chip(int index) const;
    int count() const { return int(m_chips.size()); }
    // Whether each end shows its fade: start (right, in right to left) and end (left).
    bool startFaded() const;
    bool endFaded() const;

Q_SIGNALS:
    void pageSelected(int index);
    void deleteRequested(int index);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void restyle();
    void fitRow();
    void updateFades();

    QWidget *m_row;
    QList<QToolButton *> m_chips;
    QList<int> m_pageNumbers;
    int m_current = 0;
    bool m_fades = false;
    Theme m_theme = Theme::startup();
    QColor m_ink;
    QWidget *m_startFade, *m_endFade;
    QVariantAnimation *m_scroll;
    QTimer *m_press;
    int m_pressed = -1;
    bool m_longPressed = false;
};

} // namespace varnelo
