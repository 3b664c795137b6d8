/*
 * Paints a two-layer icon whose arrows can spin over a still cloud. setAnimate() and the show and
 * hide events all go through updateTurning(), which alone starts and stops the endless animation.
 * Each animation value asks for a repaint, and paintEvent() reads the angle back from the
 * animation. The SVG layers are tinted once into images and reused, so a frame of the turn costs
 * two image draws.
 */
#include "widgets/cloud_sync_header_icon.h"

#include "platform/reduced_motion.h"

#include <QPainter>
#include <QSvgRenderer>

namespace varnelo {

namespace {

const QString kCloudLayer = QStringLiteral(":/icons/header/sync_cloud.svg");
const QString kArrowsLayer = QStringLiteral(":/icons/header/sync_arrows.svg");

// One layer of the artwork filling an image of `pixels`, in `color`.
QImage tintedLayer(const QString &resource, const QSize &pixels, qreal ratio, const QColor &color)
{
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer(resource).render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    // SourceIn keeps the alpha of the drawn shape and replaces its colour, so the colours in the
    // SVG do not matter, only its coverage.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), color);
    painter.end();
    // Set only after painting: the code above works in raw pixels, and a ratio set earlier would
    // scale the painter's coordinates.
    image.setDevicePixelRatio(ratio);
    return image;
}

} // namespace

CloudSyncHeaderIcon::CloudSyncHeaderIcon(int size, bool animate, QWidget *parent)
    : QWidget(parent), m_size(size), m_color(palette().color(QPalette::WindowText))
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TranslucentBackground);
    m_turn.setStartValue(0.0);
    m_turn.setEndValue(360.0);
    m_turn.setDuration(kTurnMs);
    m_turn.setLoopCount(-1);
    connect(&m_turn, &QVariantAnimation::valueChanged, this, [this] { update(); });
    // Reduced motion asked meanwhile stops the arrows at the end of the turn under way.
    connect(&m_turn, &QVariantAnimation::currentLoopChanged, this, [this] {
        if (prefersReducedMotion())
            updateTurning();
    });
    // The widget is not visible yet, so this only records the wish; showEvent() starts the turn.
    setAnimate(animate);
}

void CloudSyncHeaderIcon::setAnimate(bool animate)
{
    if (animate == m_animate)
        return;
    m_animate = animate;
    updateTurning();
}

void CloudSyncHeaderIcon::updateTurning()
{
    const bool turn = m_animate && isVisible() && !prefersReducedMotion();
    // Leaves a running turn alone, so that repeated calls do not throw the arrows back to the
    // start.
    if (turn == turning())
        return;
    if (turn) {
        m_turn.start();
    } else {
        m_turn.stop();
        m_turn.setCurrentTime(0); // back to the start angle
    }
    update();
}

double CloudSyncHeaderIcon::angle() const
{
    return turning() ? m_turn.currentValue().toDouble() : 0.0;
}

void CloudSyncHeaderIcon::setColor(const QColor &color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QRectF CloudSyncHeaderIcon::artBox() const
{
    const QRectF square(0, 0, width(), height());
    // The smaller scale makes the whole artwork fit. At 30 px it is 30/1090, which gives a box of
    // 30 by about 23.7, centred with about 3.2 px free above and below.
    const double scale = std::min(square.width() / kArtWidth, square.height() / kArtHeight);
    QRectF box(0, 0, kArtWidth * scale, kArtHeight * scale);
    box.moveCenter(square.center());
    return box;
}

QPointF CloudSyncHeaderIcon::pivot() const
{
    const QRectF box = artBox();
    // The offsets scale with the box: at 30 px the pivot lies about 1.1 px left of the centre and
    // 0.3 px above it.
    return box.center() + QPointF(kPivotDx / kArtWidth * box.width(), kPivotDy / kArtHeight * box.height());
}

QSize CloudSyncHeaderIcon::sizeHint() const
{
    return QSize(m_size, m_size);
}

void CloudSyncHeaderIcon::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // isVisible() already gives the new state when a show or hide event arrives, so the base call
    // and this one suffice.
    updateTurning();
}

void CloudSyncHeaderIcon::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    updateTurning();
}

void CloudSyncHeaderIcon::prepareLayers()
{
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (artBox().size() * ratio).toSize();
    // The angle is not part of the key, since rotation happens while painting. A move to a screen
    // with another pixel ratio does rebuild both layers.
    if (m_layersColor == m_color && m_layersSize == pixels && m_layersRatio == ratio && !m_cloud.isNull())
        return;
    m_cloud = tintedLayer(kCloudLayer, pixels, ratio, m_color);
    m_arrows = tintedLayer(kArrowsLayer, pixels, ratio, m_color);
    m_layersColor = m_color;
    m_layersSize = pixels;
    m_layersRatio = ratio;
}

void CloudSyncHeaderIcon::paintEvent(QPaintEvent *)
{
    if (artBox().isEmpty())
        return;
    prepareLayers();
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = artBox();
    painter.drawImage(box, m_cloud);
    const QPointF centre = pivot();
    // Moves the pivot to the origin, rotates and moves it back, so the arrows turn in place. The
    // cloud is drawn before this and stays upright.
    painter.translate(centre);
    painter.rotate(angle());
    painter.translate(-centre);
    painter.drawImage(box, m_arrows);
}

} // namespace varnelo
