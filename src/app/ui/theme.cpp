/*
 * Derives the program's colours and fonts from the application state and turns them into a
 * palette, an application font and a style sheet. fromState() and startup() fill the base colours
 * first and work out primaryInk from them last; applyToApplication() then sets all three on the
 * application. font() and tintedIcon() also serve widgets that style themselves, such as the
 * message bar.
 */
#include "ui/theme.h"

#include "app_state/app_state.h"
#include "models/color_code.h"

#include <QApplication>
#include <QFont>
#include <QPainter>
#include <QPalette>
#include <QSvgRenderer>

namespace varnelo {

namespace {

constexpr double kBaseFontPoints = 10.5;
constexpr int kScrollBarWidth = 8;

// QColor's constructor from a QRgb drops the alpha; fromRgba() keeps it.
QColor argb(QRgb value)
{
    return QColor::fromRgba(value);
}

// The #AARRGGBB form carries the alpha into the style sheet; the plain name() would lose it.
QString css(const QColor &color)
{
    return color.name(QColor::HexArgb);
}

QColor primaryTint(const Theme &t, double alpha)
{
    QColor tint = t.primary;
    tint.setAlphaF(alpha);
    return tint;
}

// Needs primary, card, background, surface and input already set. The ink left by one ground is
// the start for the next, and each tint is first laid over the ground it appears on, so the ink is
// fitted to the colour really seen.
QColor primaryInkOn(const Theme &t)
{
    // The grounds of one theme lie on the same side of mid-grey, so each step only moves the ink
    // further the same way and the last one still reads on the earlier grounds. The tints are those
    // the screens lay under primary text: tonal buttons and pills (12–14 %), their hover and the
    // linked total's band (20 %).
    QColor ink = t.primary;
    for (const QColor &ground : {t.card, t.background, t.surface, t.input, composited(t.card, primaryTint(t, 0.12)),
             composited(t.background, primaryTint(t, 0.12)), composited(t.input, primaryTint(t, 0.14)),
             composited(t.card, primaryTint(t, 0.2)), composited(t.background, primaryTint(t, 0.2))})
        ink = readableOn(ink, ground);
    return ink;
}

} // namespace

QString Theme::fontFamilyFor(const QString &setting)
{
    // "sans-serif" is the platform's own sans family; the bundled Arabic face serves it here.
    if (setting == AppState::kDefaultFontFamily)
        return QStringLiteral("Cairo");
    // The setting names the bundled Naskh face as one word; its font file names the family with
    // spaces, and only fontconfig would match the one with the other.
    if (setting == QLatin1String("NotoNaskhArabic"))
        return QStringLiteral("Noto Naskh Arabic");
    // Any other setting is taken as the family name itself.
    return setting;
}

Theme Theme::fromState(const AppState &state)
{
    Theme t;
    t.dark = state.darkMode();
    t.primary = state.primaryColor();
    t.onPrimary = state.inkColor();
    t.error = t.dark ? argb(0xFFCF6679) : argb(0xFFB00020);
    t.onError = t.dark ? QColor(Qt::black) : QColor(Qt::white);
    t.surface = t.dark ? argb(0xFF1F1D1B) : argb(0xFFFFFCF8);
    t.onSurface = t.dark ? argb(0xFFF3EEE9) : argb(0xFF27231F);
    t.background = t.dark ? argb(0xFF171615) : argb(0xFFFAF7F2);
    t.card = t.dark ? argb(0xFF252321) : QColor(Qt::white);
    t.input = t.dark ? argb(0xFF302D2A) : argb(0xFFF6F1EB);
    t.divider = t.dark ? argb(0xFF36322F) : argb(0xFFEEE7DF);
    // The hint is the text colour at 62 % opacity, so it follows the mode without a value of its
    // own.
    t.hint = t.onSurface;
    t.hint.setAlphaF(0.62);
    t.fontFamily = fontFamilyFor(state.fontFamily());
    t.fontScale = std::clamp(state.fontScale(), AppState::kMinFontScale, AppState::kMaxFontScale);
    t.primaryInk = primaryInkOn(t);
    return t;
}

Theme Theme::startup()
{
    // dark stays false and fontScale stays 1.0 from the member defaults. The fixed colours repeat
    // the light ones of fromState(), so a change to those belongs here too.
    Theme t;
    t.primary = argb(AppState::kDefaultPrimary);
    t.onPrimary = QColor(Qt::white);
    t.error = argb(0xFFB00020);
    t.onError = QColor(Qt::white);
    t.surface = argb(0xFFFFFCF8);
    t.onSurface = argb(0xFF27231F);
    t.background = argb(0xFFFAF7F2);
    t.card = QColor(Qt::white);
    t.input = argb(0xFFF6F1EB);
    t.divider = argb(0xFFEEE7DF);
    t.hint = t.onSurface;
    t.hint.setAlphaF(0.62);
    t.fontFamily = QStringLiteral("Cairo");
    t.primaryInk = primaryInkOn(t);
    return t;
}

QFont Theme::font(double pointSize, bool bold) const
{
    QFont f(fontFamily);
    // At a scale of 1.2, body text of 10.5 points becomes 12.6.
    f.setPointSizeF(pointSize * fontScale);
    f.setBold(bold);
    return f;
}

QFont Theme::pixelFont(double pixels, bool bold) const
{
    QFont f(fontFamily);
    // Qt does not accept a pixel size of 0, which rounding gives for 0.4; the smallest size is 1.
    f.setPixelSize(std::max(1, qRound(pixels)));
    f.setBold(bold);
    return f;
}

QString Theme::styleSheet() const
{
    QColor pressed = onPrimary;
    pressed.setAlphaF(0.16);
    // The first arg() call fills %1 to %9 in one go; each later call fills the lowest number left,
    // wherever it occurs, so %10 is Radius::button and %17 is primaryInk. The order of the calls
    // is therefore the numbering: a value put in between shifts the later ones, and a new one goes
    // last as %18. The scroll thumb's radius is (8 - 2) / 2 = 3, half of the 6 pixels its 1-pixel
    // side margins leave. The sheet action's transparent border keeps its size when focus colours
    // it.
    return QStringLiteral(
        "QWidget#screen { background: %1; }"
        "QLabel { color: %2; }"
        "QLineEdit { background: %3; border: none; border-radius: %10px; padding: 10px 14px; color: %2; }"
        "QLineEdit:focus { border: 1.5px solid %17; }"
        // Drop-down lists and date fields look like the text fields beside them.
        "QPlainTextEdit { background: %3; border: none; border-radius: %10px; padding: 2px 8px; color: %2; }"
        "QPlainTextEdit:focus { border: 1.5px solid %17; }"
        "QComboBox, QAbstractSpinBox { background: %3; border: none; border-radius: %10px; padding: 8px 14px;"
        " color: %2; min-height: 24px; }"
        "QComboBox:focus, QAbstractSpinBox:focus { border: 1.5px solid %17; }"
        "QComboBox::drop-down, QDateEdit::drop-down { border: none; background: transparent; width: 26px; }"
        "QComboBox::down-arrow, QDateEdit::down-arrow { image: url(:/icons/form/drop_down.svg); width: 16px;"
        " height: 16px; }"
        "QComboBox QAbstractItemView { background: %9; color: %2; selection-background-color: %4;"
        " selection-color: %5; border: 1px solid %6; }"
        "QPushButton#filled { background: %4; color: %5; border: none; border-radius: %11px;"
        " min-height: 48px; min-width: 48px; padding: 0 18px; font-weight: bold; }"
        "QPushButton#filled:disabled { background: %6; color: %7; }"
        "QToolButton { border: none; border-radius: %12px; padding: 6px; color: %2; }"
        "QToolButton:hover { background: %8; }"
        // What the keyboard is on shows: a ring on tool buttons and on the rows of an action sheet.
        "QToolButton:focus { border: 1.5px solid %17; }"
        "QPushButton#sheetAction { border: 1.5px solid transparent; border-radius: %10px; background: transparent; }"
        "QPushButton#sheetAction:hover { background: %8; }"
        "QPushButton#sheetAction:focus { border: 1.5px solid %17; }"
        "QToolTip { color: %2; background: %9; border: 1px solid %6; }"
        // Thin scroll bars without arrows: a rounded thumb on a clear track, stronger under the pointer.
        "QScrollBar:vertical { background: transparent; width: %13px; margin: 2px 1px; }"
        "QScrollBar:horizontal { background: transparent; height: %13px; margin: 1px 2px; }"
        "QScrollBar::handle { background: %14; border-radius: %15px; }"
        "QScrollBar::handle:vertical { min-height: 32px; }"
        "QScrollBar::handle:horizontal { min-width: 32px; }"
        "QScrollBar::handle:hover, QScrollBar::handle:pressed { background: %16; }"
        "QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; border: none; background: none; }"
        "QScrollBar::add-page, QScrollBar::sub-page { background: none; }")
        .arg(css(background), css(onSurface), css(input), css(primary), css(onPrimary), css(divider), css(hint),
            css(QColor(onSurface.red(), onSurface.green(), onSurface.blue(), 18)), css(surface))
        .arg(Radius::button)
        .arg(Radius::field)
        .arg(Radius::pill)
        .arg(kScrollBarWidth)
        .arg(css(QColor(onSurface.red(), onSurface.green(), onSurface.blue(), dark ? 70 : 60)))
        .arg((kScrollBarWidth - 2) / 2)
        .arg(css(QColor(onSurface.red(), onSurface.green(), onSurface.blue(), dark ? 130 : 120)))
        .arg(css(primaryInk));
}

// The palette covers what is painted without a rule of the style sheet, such as selected text in
// the text fields.
void Theme::applyToApplication() const
{
    QPalette palette;
    palette.setColor(QPalette::Window, background);
    palette.setColor(QPalette::WindowText, onSurface);
    palette.setColor(QPalette::Base, input);
    palette.setColor(QPalette::Text, onSurface);
    palette.setColor(QPalette::Button, surface);
    palette.setColor(QPalette::ButtonText, onSurface);
    palette.setColor(QPalette::Highlight, primary);
    palette.setColor(QPalette::HighlightedText, onPrimary);
    palette.setColor(QPalette::PlaceholderText, hint);
    palette.setColor(QPalette::ToolTipBase, surface);
    palette.setColor(QPalette::ToolTipText, onSurface);
    QApplication::setPalette(palette);
    QApplication::setFont(font(kBaseFontPoints));
    qApp->setStyleSheet(styleSheet());
}

// Uses the drawing as a stencil: whatever colours the file has, only its coverage counts. A size
// of 48 with scale 0.75 draws 36 wide, 6 in from each edge; a scale above 1 lets the drawing run
// over the edge and be cut.
QIcon tintedIcon(const QString &resource, const QColor &color, int size, double scale)
{
    QPixmap pixmap(size, size);
    // A new pixmap has undefined content; without a clear ground the colour below could fill the
    // whole square.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    QSvgRenderer renderer(resource);
    const double drawn = size * scale;
    const QRectF box((size - drawn) / 2, (size - drawn) / 2, drawn, drawn);
    renderer.render(&painter, box);
    // SourceIn lays the colour on in proportion to the alpha already there, so soft edges stay
    // soft and empty pixels stay empty.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    return QIcon(pixmap);
}

} // namespace varnelo
