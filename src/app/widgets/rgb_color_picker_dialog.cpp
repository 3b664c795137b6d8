/*
 * Lets the user choose a colour by hue on a wheel or by red, green and blue sliders, and shows its
 * code. RgbColorPickerDialog keeps the choice in m_color: a wheel pick arrives as a whole colour
 * through huePicked, a slider move as one channel through setChannel, and both end in setColor,
 * which refreshes the wheel, sliders, numbers and code together. HueWheelPainter draws the ring
 * with a swatch of the current colour and maps mouse positions to colours with wheelColorAt. The
 * result is read from the dialog through color().
 */
#include "widgets/rgb_color_picker_dialog.h"

#include "models/color_code.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/common.h"

#include <QConicalGradient>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadialGradient>
#include <QSlider>
#include <QVBoxLayout>

#include <array>

namespace varnelo {

namespace {

constexpr int kDialogWidth = 360;
constexpr double kSwatchDiameter = 0.38; // of the wheel's side
constexpr double kSwatchBorder = 5;
constexpr double kShadowBlur = 8;
constexpr int kShadowAlpha = 60;
constexpr int kValueWidth = 34;
constexpr int kHandle = 18;
constexpr int kGroove = 6;

// One slider line: letter is the visible label, while name becomes the slider's object name.
struct ChannelRow {
    ColorChannel channel;
    const char *letter;
    const char *name;
    QRgb color; // the slider's track and thumb
};
constexpr std::array<ChannelRow, 3> kChannels{{
    {ColorChannel::red, "R", "red", 0xFFE53935},
    {ColorChannel::green, "G", "green", 0xFF43A047},
    {ColorChannel::blue, "B", "blue", 0xFF1E88E5},
}};

int channelValue(const QColor &color, ColorChannel channel)
{
    switch (channel) {
    case ColorChannel::red: return color.red();
    case ColorChannel::green: return color.green();
    case ColorChannel::blue: return color.blue();
    }
    return 0;
}

QString sliderStyle(const QColor &color, bool rightToLeft)
{
    QColor track = color;
    // The groove is the channel's colour at a quarter of its opacity; HexArgb below keeps that
    // alpha, which the plain name() would drop.
    track.setAlphaF(0.25);
    // The handle is taller than the groove and needs a negative margin to overhang it: (18 - 6) /
    // 2 gives -6 px above and below. Its radius of 18 / 2 = 9 makes it round.
    return QStringLiteral("QSlider::groove:horizontal { height: %3px; border-radius: %4px; background: %1; }"
                          // The part from the minimum to the value in the channel's full colour. The style
                          // sheet's sub-page is the left part even where the minimum is at the right.
                          "QSlider::%8:horizontal { border-radius: %4px; background: %2; }"
                          "QSlider::handle:horizontal { background: %2; width: %5px; height: %5px;"
                          " margin: -%6px 0; border-radius: %7px; }")
        .arg(track.name(QColor::HexArgb), color.name())
        .arg(kGroove)
        .arg(kGroove / 2)
        .arg(kHandle)
        .arg((kHandle - kGroove) / 2)
        .arg(kHandle / 2)
        .arg(rightToLeft ? QStringLiteral("add-page") : QStringLiteral("sub-page"));
}

class RgbColorPickerDialog : public QDialog {
public:
    RgbColorPickerDialog(QWidget *parent, const Theme &theme, const QColor &start);
    QColor color() const { return m_color; }

private:
    void setColor(const QColor &color);
    void setChannel(ColorChannel channel, int value);

    QColor m_color;
    HueWheelPainter *m_wheel;
    // Entry i here and in m_values belongs to kChannels[i]; setColor relies on the three sharing
    // one order.
    std::array<QSlider *, 3> m_sliders{};
    std::array<QLabel *, 3> m_values{};
    QLabel *m_code;
};

RgbColorPickerDialog::RgbColorPickerDialog(QWidget *parent, const Theme &theme, const QColor &start)
    : QDialog(parent), m_color(start), m_wheel(new HueWheelPainter(this)), m_code(new QLabel(this))
{
    QVBoxLayout *layout = setUpFormDialog(this, theme, QStringLiteral("اختر لونك"), kDialogWidth);
    layout->addWidget(m_wheel);
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const ChannelRow &row = kChannels[i];
        auto *line = new QHBoxLayout;
        auto *letter = new QLabel(QLatin1String(row.letter), this);
        letter->setFont(theme.font(TypeScale::label, true));
        letter->setFixedWidth(kValueWidth / 2);
        auto *slider = new QSlider(Qt::Horizontal, this);
        slider->setObjectName(QLatin1String(row.name));
        slider->setRange(0, 255);
        slider->setSingleStep(1);
        // The slider already has its parent, so it reports the direction inherited from the
        // dialog.
        slider->setStyleSheet(sliderStyle(QColor::fromRgba(row.color), slider->isRightToLeft()));
        auto *value = new QLabel(this);
        value->setFixedWidth(kValueWidth);
        value->setAlignment(Qt::AlignCenter);
        value->setFont(theme.font(TypeScale::label));
        line->addWidget(letter);
        line->addWidget(slider, 1);
        line->addWidget(value);
        layout->addLayout(line);
        m_sliders[i] = slider;
        m_values[i] = value;
        connect(slider, &QSlider::valueChanged, this, [this, channel = row.channel](int v) { setChannel(channel, v); });
    }
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setAlignment(Qt::AlignCenter);
    m_code->setFont(theme.font(TypeScale::heading, true));
    layout->addWidget(m_code);

    auto *use = addDialogButtons(this, layout, QStringLiteral("استخدام اللون"));

    setUpFormKeys(this, {}, use);
    connect(m_wheel, &HueWheelPainter::huePicked, this, &RgbColorPickerDialog::setColor);
    connect(use, &QPushButton::clicked, this, &QDialog::accept);
    // m_color already holds start, but the controls do not show it yet. This call must follow the
    // loop, because setColor uses all the slider and label pointers.
    setColor(start);
}

// The one place where the choice changes after construction. The wheel's own setColor emits
// nothing, and the sliders are blocked while they move; otherwise setValue would re-enter this
// method through setChannel halfway through the loop.
void RgbColorPickerDialog::setColor(const QColor &color)
{
    m_color = color;
    m_wheel->setColor(color);
    for (std::size_t i = 0; i < kChannels.size(); ++i) {
        const int value = channelValue(color, kChannels[i].channel);
        // Showing the colour moves the sliders; that is no move of the user's.
        const QSignalBlocker quiet(m_sliders[i]);
        m_sliders[i]->setValue(value);
        m_values[i]->setText(QString::number(value));
    }
    m_code->setText(colorCode(color));
}

// The new colour is built from m_color rather than from the three sliders, so a wheel pick is the
// base for the next slider move.
void RgbColorPickerDialog::setChannel(ColorChannel channel, int value)
{
    setColor(withChannel(m_color, channel, value));
}

} // namespace

HueWheelPainter::HueWheelPainter(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("hueWheel"));
    // Fixed height and minimum width are equal, so the layout can widen the widget but the
    // full-size square still fits; square() centres it in the extra width.
    setFixedHeight(kMaxSide);
    setMinimumWidth(kMaxSide);
    setCursor(Qt::CrossCursor);
}

void HueWheelPainter::setColor(const QColor &color)
{
    m_color = color;
    update();
}

// Painting and picking both use this square, so a click maps to the colour drawn beneath it. In a
// widget 100 px wider than the side, it starts 50 px from the left.
QRectF HueWheelPainter::square() const
{
    const int side = std::min({width(), height(), kMaxSide});
    return QRectF((width() - side) / 2, (height() - side) / 2, side, side);
}

void HueWheelPainter::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF box = square();
    const QPointF centre = box.center();
    const double radius = box.width() / 2;

    // QConicalGradient turns counter-clockwise on screen while the picks turn clockwise (screen y
    // grows downwards), so the hues are laid out backwards: the stop at t holds hue 360 · (1 − t),
    // and below the centre (t = 0.75) is hue 90, as a pick there gives.
    QConicalGradient sweep(centre, 0);
    // Seven stops make six 60 degree spans. Step 0 gives hue 0, step 1 gives 5/6 or 300 degrees,
    // step 3 gives 180, and step 6 gives 0 again, so the sweep closes in red without a seam.
    // Between neighbouring stops one RGB channel changes, which a linear blend reproduces.
    constexpr int kSteps = 6;
    for (int step = 0; step <= kSteps; ++step)
        sweep.setColorAt(double(step) / kSteps, QColor::fromHsvF(double((kSteps - step) % kSteps) / kSteps, 1, 1));
    // The path's default odd-even fill leaves the inner ellipse empty, so just the ring between
    // the two is painted.
    QPainterPath ring;
    ring.addEllipse(centre, radius, radius);
    ring.addEllipse(centre, radius * kWheelRingInner, radius * kWheelRingInner);
    painter.fillPath(ring, sweep);

    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, radius * kWheelDisc, radius * kWheelDisc);

    // For a side of 200 the swatch radius is 200 * 0.38 / 2 = 38 and the shadow's is 46. The
    // shadow starts to fade at 38 / 46 * 0.9 = 0.743 of its radius, about 34 px, which lies under
    // the swatch, so the visible rim is already soft.
    const double swatch = box.width() * kSwatchDiameter / 2;
    const QPointF shadowCentre = centre + QPointF(0, 2);
    QRadialGradient shadow(shadowCentre, swatch + kShadowBlur);
    shadow.setColorAt(swatch / (swatch + kShadowBlur) * 0.9, QColor(0, 0, 0, kShadowAlpha));
    shadow.setColorAt(1, QColor(0, 0, 0, 0));
    painter.setBrush(shadow);
    painter.drawEllipse(shadowCentre, swatch + kShadowBlur, swatch + kShadowBlur);
    painter.setBrush(Qt::white);
    painter.drawEllipse(centre, swatch, swatch);
    // The smaller circle leaves 5 px of the white one showing as a border.
    painter.setBrush(m_color);
    painter.drawEllipse(centre, swatch - kSwatchBorder, swatch - kSwatchBorder);
}

void HueWheelPainter::mousePressEvent(QMouseEvent *event)
{
    setHue(event->position());
}

// Dragging with the left button held keeps picking, and each hit updates the sliders live.
void HueWheelPainter::mouseMoveEvent(QMouseEvent *event)
{
    if (event->buttons() & Qt::LeftButton)
        setHue(event->position());
}

void HueWheelPainter::setHue(QPointF position)
{
    const QRectF box = square();
    // The position is made relative to the square's corner, as wheelColorAt takes a point and the
    // side. When it gives no colour, the current one stays and nothing is emitted.
    const std::optional<QColor> picked = wheelColorAt(position - box.topLeft(), box.width());
    if (!picked)
        return;
    // The wheel shows the pick by itself before announcing it, so it does not depend on a listener
    // calling setColor back.
    setColor(*picked);
    Q_EMIT huePicked(*picked);
}

// Not a coroutine itself: the dialog is built at once, while theme is surely valid, and the
// awaiting task is passed on to the caller.
QCoro::Task<std::optional<QColor>> showRgbColorPickerDialog(QWidget *parent, const Theme &theme, QColor start)
{
    return awaitDialogValue<QColor>(new RgbColorPickerDialog(parent, theme, start), &RgbColorPickerDialog::color);
}

} // namespace varnelo
