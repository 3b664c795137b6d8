/*
 * Gives a grid cell its editing behaviour on top of QLineEdit. Stored values enter through
 * showValue() and stay silent, while typing, Return and the vertical arrows leave as signals.
 * Number cells also pass through fitNumber(), which picks a font size from the cell's font, text
 * and width; it waits while the cell has the focus and catches up when the focus leaves.
 */
#include "widgets/ledger_cell.h"

#include "models/money.h"
#include "ui/theme.h"

#include <QFocusEvent>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QValidator>

#include <cmath>
#include <utility>

namespace varnelo {

namespace {

// A quantity or price cell takes only what reads as a number, so it never shows letters over a
// stored 0; a paste that holds anything else is refused whole.
class NumberValidator final : public QValidator {
public:
    using QValidator::QValidator;
    // There is no Intermediate state, so each partial text on the way to a number must itself pass
    // isNumberText(), or the keystroke is refused.
    State validate(QString &input, int &) const override { return isNumberText(input) ? Acceptable : Invalid; }
};

} // namespace

LedgerCell::LedgerCell(bool numeric, QWidget *parent) : QLineEdit(parent), m_numeric(numeric)
{
    setObjectName(QStringLiteral("ledgerCell"));
    setFrame(false);
    setAttribute(Qt::WA_MacShowFocusRect, false);
    setContentsMargins(0, 0, 0, 0);
    setTextMargins(4, 0, 4, 0);
    if (numeric) {
        setAlignment(Qt::AlignCenter);
        setLayoutDirection(Qt::LeftToRight);
        setInputMethodHints(Qt::ImhFormattedNumbersOnly);
        setValidator(new NumberValidator(this));
    } else {
        setAlignment(Qt::AlignLeading | Qt::AlignVCenter); // the start of the line: the right
    }
    // textEdited comes from the user's changes and not from setText(), which is why showValue() is
    // not reported as an edit.
    connect(this, &QLineEdit::textEdited, this, &LedgerCell::edited);
    connect(this, &QLineEdit::textChanged, this, [this] {
        if (!hasFocus())
            fitNumber();
    });
    connect(this, &QLineEdit::returnPressed, this, &LedgerCell::submitted);
}

void LedgerCell::showValue(const QString &text, bool force)
{
    if (hasFocus() && !force)
        return;
    // Setting an equal text again would still move the caret and clear the undo history.
    if (this->text() != text)
        setText(text);
}

void LedgerCell::setPlace(int column, int row, int page)
{
    static const QString columns[] = {QStringLiteral("الصنف"), QStringLiteral("العدد"), QStringLiteral("السعر")};
    const QString name = page > 0 ? QStringLiteral("%1، صفحة %2، السطر %3").arg(columns[column]).arg(page).arg(row + 1)
                                  : QStringLiteral("%1، السطر %2").arg(columns[column]).arg(row + 1);
    if (accessibleName() != name)
        setAccessibleName(name);
}

void LedgerCell::setCellFont(const QFont &font)
{
    m_cellFont = font;
    if (m_numeric)
        fitNumber();
    else if (this->font() != font)
        setFont(font);
}

void LedgerCell::fitNumber()
{
    // A default font means that setCellFont() has not given the cell its size yet.
    if (!m_numeric || m_cellFont == QFont())
        return;
    // Starts from the full cell font, not the one in use, so that a number shrunk earlier grows
    // back when it gets shorter or the cell wider.
    QFont fitted = m_cellFont;
    const QMargins margins = textMargins();
    const double room = contentsRect().width() - margins.left() - margins.right() - 4; // the frame's own inset
    const double wide = QFontMetricsF(fitted).horizontalAdvance(text());
    // A 20 px font whose text takes 80 in a room of 60 becomes floor(20 × 60 / 80) = 15 px.
    if (room > 0 && wide > room) {
        // pixelSize() is −1 for a font set in points; QFontInfo then gives the size really used.
        const double pixels = fitted.pixelSize() > 0 ? fitted.pixelSize() : QFontInfo(fitted).pixelSize();
        fitted.setPixelSize(std::max(1, int(std::floor(pixels * room / wide))));
    }
    if (font() != fitted)
        setFont(fitted);
    if (!hasFocus())
        setCursorPosition(0); // the number from its start, whatever was typed last
}

void LedgerCell::focusOutEvent(QFocusEvent *event)
{
    // Changes of text and width made during the focus skipped the fit, so it is done now.
    QLineEdit::focusOutEvent(event);
    fitNumber();
}

void LedgerCell::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    if (!hasFocus())
        fitNumber();
}

void LedgerCell::focusInEvent(QFocusEvent *event)
{
    // The focus arrives before the press that caused it.
    m_selectOnPress = event->reason() == Qt::MouseFocusReason;
    QLineEdit::focusInEvent(event);
}

void LedgerCell::mousePressEvent(QMouseEvent *event)
{
    QLineEdit::mousePressEvent(event);
    // The base class has just placed the caret, so selecting before it would be undone. The
    // exchange clears the flag at the first press, whichever button it is.
    if (std::exchange(m_selectOnPress, false) && event->button() == Qt::LeftButton)
        selectAll();
}

void LedgerCell::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        Q_EMIT verticalMoveRequested(event->key() == Qt::Key_Up ? -1 : 1);
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

QFont ledgerCellFont(const Theme &theme, double pixels)
{
    QFont font = theme.pixelFont(pixels);
    font.setWeight(QFont::Black);
    return font;
}

QString ledgerCellStyleSheet(const Theme &theme)
{
    QColor focus = theme.primary;
    focus.setAlphaF(theme.dark ? 0.22 : 0.10);
    // HexArgb keeps the alpha in the tint's name; the plain name() would drop it and paint the
    // backdrop opaque.
    return QStringLiteral("QLineEdit#ledgerCell { background: transparent; border: none; border-radius: 0; padding: 0;"
                          " color: %1; selection-background-color: %2; }"
                          "QLineEdit#ledgerCell:focus { background: transparent; border: none; }"
                          // The focused cell's tint stands behind it, over the cell's whole area.
                          "QWidget#ledgerCellFocus { background: %3; }")
        .arg(theme.onSurface.name(), theme.primary.name(), focus.name(QColor::HexArgb));
}

} // namespace varnelo
