#pragma once

#include <QColor>
#include <QCoroTask>
#include <QWidget>

#include <optional>

namespace varnelo {

struct Theme;

// The hue wheel of the RGB dialog: a ring of every hue, red at the right turning clockwise, a white
// disc inside it and the current colour as a swatch in the middle. Pressing or dragging on the ring
// (or between it and the disc) picks the fully saturated colour under the pointer.
class HueWheelPainter : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxSide = 230;

    explicit HueWheelPainter(QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    // The square the wheel is drawn in: the widget's width, at most kMaxSide, centred.
    QRectF square() const;

Q_SIGNALS:
    void huePicked(const QColor &color);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void setHue(QPointF position);

    QColor m_color;
};

// Picks a colour on the hue wheel or with red, green and blue sliders, starting at `start`. Gives
// the colour on "استخدام اللون", nothing when cancelled or dismissed.
QCoro::Task<std::optional<QColor>> showRgbColorPickerDialog(QWidget *parent, const Theme &theme, QColor start);

} // namespace varnelo
