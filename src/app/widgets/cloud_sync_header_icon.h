#pragma once

#include <QColor>
#include <QImage>
#include <QVariantAnimation>
#include <QWidget>

namespace varnelo {

// The cloud sync icon of the home header: a cloud with two circular arrows in it, both in one
// colour, drawn in a 1090:860 box centred in a square of `size`. While it animates (a pass is
// running), the arrows turn once every 1400 ms about their own centre, a little up and towards
// the left of the box's; stopped, or when the system asks for reduced motion, they stand at the
// start angle.
class CloudSyncHeaderIcon : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTurnMs = 1400;
    static constexpr double kArtWidth = 1090;
    static constexpr double kArtHeight = 860;
    // Where the arrows turn, from the box's centre, in the artwork's units.
    static constexpr double kPivotDx = -40;
    static constexpr double kPivotDy = -10;

    explicit CloudSyncHeaderIcon(int size = 30, bool animate = false, QWidget *parent = nullptr);

    void setAnimate(bool animate);
    bool animate() const { return m_animate; }
    // The arrows are turning now (animating, shown, and motion not reduced).
    bool turning() const { return m_turn.state() == QAbstractAnimation::Running; }
    // The arrows' angle in degrees, clockwise from the start.
    double angle() const;
    void setColor(const QColor &color);
    QColor color() const { return m_color; }

    // The box of the artwork and the point the arrows turn about, in the widget's coordinates.
    QRectF artBox() const;
    QPointF pivot() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void updateTurning();
    // The two layers in the colour at the current size and pixel ratio, drawn again only when one
    // of them changed.
    void prepareLayers();

    int m_size;
    bool m_animate = false;
    QColor m_color;
    QVariantAnimation m_turn;
    QImage m_cloud, m_arrows;
    QColor m_layersColor;
    QSize m_layersSize;
    qreal m_layersRatio = 0;
};

} // namespace varnelo
