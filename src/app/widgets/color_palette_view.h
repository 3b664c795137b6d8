#pragma once

#include <QColor>
#include <QList>
#include <QTimer>
#include <QWidget>

namespace varnelo {

struct Theme;

// The palette of primary colours as round swatches in rows from the start side, with a round "+"
// after them. The current colour has a ring and a check mark. A click picks a colour; holding the
// button down, the context menu or Delete asks to remove it; the arrows move between swatches.
class ColorPaletteView : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSwatch = 43;
    static constexpr int kGap = 12;
    static constexpr int kLongPressMs = 500;

    explicit ColorPaletteView(QWidget *parent = nullptr);
    // `checkInk` is the colour of the check mark on the current colour.
    void setPalette(const QList<QColor> &colors, const QColor &current, const QColor &checkInk);
    void applyTheme(const Theme &theme);
    const QList<QColor> &colors() const { return m_colors; }
    // The swatch (index < colors().size()) or the "+" (index == colors().size()) at its place.
    QRect itemRect(int index) const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

Q_SIGNALS:
    void colorPicked(QColor color);
    void removeRequested(QColor color);
    void addRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    bool event(QEvent *event) override;

private:
    int itemAt(const QPoint &point) const;
    int perRow(int width) const;
    void activate(int index);
    void showMenu(int index, const QPoint &globalPos);

    QList<QColor> m_colors;
    QColor m_current, m_checkInk, m_ring, m_plusColor, m_plusBackground, m_focusColor;
    int m_focused = 0;
    int m_pressed = -1;
    bool m_longPressed = false;
    QTimer m_longPress;
};

} // namespace varnelo
