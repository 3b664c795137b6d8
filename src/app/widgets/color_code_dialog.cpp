/*
 * Lets the user type a colour code or take one from a colour wheel, with a live preview. The text
 * field is the single source: typing and the wheel both change it, and codeChanged() derives the
 * preview from its text. add() parses the text once more and is the only place that sets the
 * chosen colour, just before accepting. showColorCodeDialog() opens the dialog and hands chosen()
 * to the awaiting helper as the way to read the result.
 */
#include "widgets/color_code_dialog.h"

#include "models/color_code.h"
#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"
#include "widgets/common.h"
#include "widgets/rgb_color_picker_dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QTextOption>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kDialogWidth = 400;
constexpr int kFieldIcon = 20;
constexpr int kPipetteIcon = 22;
constexpr QRgb kWheelStart = 0xFF4F7942; // the wheel's colour when the code gives none yet

const QString kNoPreview = QStringLiteral("معاينة اللون");
const QString kInvalidCode = QStringLiteral("أدخل كود لون صالحًا.");

class ColorCodeDialog : public QDialog {
public:
    ColorCodeDialog(QWidget *parent, const Theme &theme, const QString &title);
    std::optional<QColor> chosen() const { return m_chosen; }

private:
    void codeChanged();
    void add();
    QCoro::Task<> pickFromWheel();

    // A copy, not a reference, because pickFromWheel() needs the theme long after the constructor
    // has returned.
    const Theme m_theme;
    QLineEdit *m_code;
    QLabel *m_error;
    ColorPreviewBar *m_preview;
    // Follows the field and is empty while the text does not parse; it also gives the wheel its
    // starting colour.
    std::optional<QColor> m_previewColor;
    // Stays empty unless add() succeeds, so a cancelled dialog yields nothing even when the
    // preview shows a colour.
    std::optional<QColor> m_chosen;
};

ColorCodeDialog::ColorCodeDialog(QWidget *parent, const Theme &theme, const QString &title)
    : QDialog(parent), m_theme(theme), m_code(new QLineEdit(this)), m_preview(new ColorPreviewBar(theme, this))
{
    QVBoxLayout *layout = setUpFormDialog(this, theme, title, kDialogWidth);
    addFieldLabel(layout, theme, QStringLiteral("كود اللون"));
    m_code->setObjectName(QStringLiteral("code"));
    m_code->setPlaceholderText(QStringLiteral("#F4511E"));
    // A code reads left to right, like a phone number; its icon stays at the form's leading side.
    m_code->setLayoutDirection(Qt::LeftToRight);
    m_code->setAlignment(Qt::AlignLeft);
    // The field is left to right, so its trailing end is the right, which is the leading side of a
    // right-to-left form.
    m_code->addAction(
        tintedIcon(QStringLiteral(":/icons/form/tag.svg"), theme.hint, kFieldIcon * 2), QLineEdit::TrailingPosition);
    upperCaseAsTyped(m_code);
    layout->addWidget(m_code);
    m_error = addFieldError(layout, theme, QStringLiteral("codeError"));

    auto *previewRow = new QHBoxLayout;
    previewRow->setSpacing(Spacing::s);
    previewRow->addWidget(m_preview, 1);
    auto *pipette = new QPushButton(this);
    pipette->setObjectName(QStringLiteral("pipette"));
    pipette->setToolTip(QStringLiteral("اختيار اللون من عجلة RGB"));
    // Square, with the height of the preview bar, so that both line up in the row.
    pipette->setFixedSize(ColorPreviewBar::kHeight, ColorPreviewBar::kHeight);
    pipette->setIcon(tintedIcon(QStringLiteral(":/icons/form/pipette.svg"), theme.primary, kPipetteIcon * 2));
    pipette->setIconSize(QSize(kPipetteIcon, kPipetteIcon));
    // A tonal button: the primary colour, lightly, as its ground.
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.14);
    // HexArgb keeps the alpha set above; the default form of name() would drop it and give a solid
    // ground.
    pipette->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: %2px; }"
                                          "QPushButton:focus { border: 1.5px solid %3; }")
                               .arg(tonal.name(QColor::HexArgb))
                               .arg(Radius::control)
                               .arg(theme.primaryInk.name()));
    previewRow->addWidget(pipette);
    layout->addLayout(previewRow);

    auto *hint = new QLabel(QStringLiteral("اكتب الرمز بصيغة RRGGBB أو AARRGGBB."), this);
    hint->setFont(theme.font(TypeScale::caption));
    hint->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    layout->addWidget(hint);

    auto *add = addDialogButtons(this, layout, QStringLiteral("إضافة"));

    setUpFormKeys(this, {m_code}, add);
    // Connected only now that m_error exists, since codeChanged() writes to it as well as to the
    // preview.
    connect(m_code, &QLineEdit::textChanged, this, [this] { codeChanged(); });
    connect(pipette, &QPushButton::clicked, this, [this] { pickFromWheel(); });
    connect(add, &QPushButton::clicked, this, [this] { this->add(); });
    // No textChanged has come for the initial text, so the first preview state is set by hand.
    codeChanged();
    m_code->setFocus();
}

// Runs on each change of the text, whether typed or set by pickFromWheel(). It shows no error for
// a half-typed code; it only clears the one left by an earlier add().
void ColorCodeDialog::codeChanged()
{
    m_previewColor = parseColorCode(m_code->text());
    m_preview->setPreview(m_previewColor, m_code->text().trimmed());
    setFieldError(m_error, {});
}

void ColorCodeDialog::add()
{
    // On a code that does not parse, the dialog stays open with the error shown and the focus back
    // in the field, ready for correction.
    const std::optional<QColor> color = parseColorCode(m_code->text());
    if (!color) {
        setFieldError(m_error, kInvalidCode);
        m_code->setFocus();
        return;
    }
    m_chosen = color;
    accept();
}

QCoro::Task<> ColorCodeDialog::pickFromWheel()
{
    // The dialog may be destroyed while the picker is open. After the co_await, `this` may be
    // touched only once the guard has been checked.
    QPointer<ColorCodeDialog> self(this);
    auto picker = showRgbColorPickerDialog(this, m_theme, m_previewColor.value_or(QColor::fromRgba(kWheelStart)));
    const std::optional<QColor> picked = co_await std::move(picker);
    if (!self || !picked)
        co_return;
    // The code of the picked colour without its alpha: the field's change makes it the preview,
    // opaque, and clears the error.
    m_code->setText(colorCode(*picked));
}

} // namespace

// Copies the two colours it needs, so the theme does not have to outlive the constructor. The font
// set here is the one QPainter starts with in paintEvent().
ColorPreviewBar::ColorPreviewBar(const Theme &theme, QWidget *parent)
    : QWidget(parent), m_empty(theme.divider), m_emptyInk(theme.hint)
{
    setObjectName(QStringLiteral("preview"));
    setFixedHeight(kHeight);
    setFont(theme.font(TypeScale::body, true));
}

void ColorPreviewBar::setPreview(std::optional<QColor> color, const QString &code)
{
    m_color = color;
    m_code = code;
    update();
}

QColor ColorPreviewBar::fill() const
{
    return m_color.value_or(m_empty);
}

QColor ColorPreviewBar::ink() const
{
    // Without a colour the ground is the divider colour, so the hint ink goes with it; otherwise
    // the ink depends on the colour itself.
    if (!m_color)
        return m_emptyInk;
    return wantsDarkText(*m_color) ? QColor(Qt::black) : QColor(Qt::white);
}

QString ColorPreviewBar::text() const
{
    return m_color ? m_code : kNoPreview;
}

void ColorPreviewBar::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill());
    painter.drawRoundedRect(QRectF(rect()), Radius::control, Radius::control);
    painter.setPen(ink());
    // A code reads left to right ("#F4511E", not "F4511E#"); the placeholder is an Arabic sentence.
    QTextOption centred(Qt::AlignCenter);
    centred.setTextDirection(m_color ? Qt::LeftToRight : Qt::RightToLeft);
    painter.drawText(QRectF(rect()), text(), centred);
}

QCoro::Task<std::optional<QColor>> showColorCodeDialog(QWidget *parent, const Theme &theme, QString title)
{
    // Not a coroutine itself: the dialog is built during this call, and it copies the theme.
    return awaitDialogValue<QColor>(new ColorCodeDialog(parent, theme, title), &ColorCodeDialog::chosen);
}

} // namespace varnelo
