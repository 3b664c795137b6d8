/*
 * Shifts a cell's field up or down so that the ink of its text is centred in the cell's area.
 * Changes of text, caret, font, size, colour or visibility lead to scheduleMeasurement(), which
 * folds them into one measure() on the next turn of the event loop. measure() gets the ink's
 * centre from the shared metrics, perhaps after a wait, and place() applies the new offset. The
 * focus tint is a separate widget that stays on the unshifted area.
 */
#include "widgets/ledger_cell_input.h"

#include <QCoroFuture>
#include <QEvent>
#include <QPointer>

#include <cmath>

namespace varnelo {

LedgerCellInput::LedgerCellInput(bool numeric, QWidget *parent)
    : LedgerCell(numeric, parent), m_textColor(palette().text().color())
{
    m_typing.setSingleShot(true);
    m_typing.setInterval(kTypingPauseMs);
    // Each keystroke restarts the single-shot timer, so its timeout comes one full pause after the
    // last one.
    connect(this, &QLineEdit::textEdited, this, [this] { m_typing.start(); });
    connect(&m_typing, &QTimer::timeout, this, &LedgerCellInput::scheduleMeasurement);
    connect(this, &QLineEdit::textChanged, this, &LedgerCellInput::scheduleMeasurement);
    // Scrolling inside an overflowing field changes what is drawn.
    connect(this, &QLineEdit::cursorPositionChanged, this, &LedgerCellInput::scheduleMeasurement);
}

LedgerCellInput::~LedgerCellInput()
{
    // The backdrop is the parent's child, so it would outlive the cell; the QPointer is null if
    // the parent has already deleted it.
    delete m_backdrop;
}

void LedgerCellInput::focusInEvent(QFocusEvent *event)
{
    LedgerCell::focusInEvent(event);
    showBackdrop(true);
}

void LedgerCellInput::focusOutEvent(QFocusEvent *event)
{
    LedgerCell::focusOutEvent(event);
    showBackdrop(false);
}

void LedgerCellInput::hideEvent(QHideEvent *event)
{
    LedgerCell::hideEvent(event);
    // Hiding the cell does not hide a sibling, so the tint has to be taken away here.
    showBackdrop(false);
}

void LedgerCellInput::showBackdrop(bool shown)
{
    if (!shown) {
        if (m_backdrop)
            m_backdrop->hide();
        return;
    }
    if (!parentWidget())
        return;
    if (!m_backdrop) {
        m_backdrop = new QWidget(parentWidget());
        m_backdrop->setObjectName(QStringLiteral("ledgerCellFocus"));
        m_backdrop->setAttribute(Qt::WA_StyledBackground);
        m_backdrop->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    m_backdrop->setGeometry(m_area);
    // stackUnder() works between siblings, hence the backdrop's parent is the cell's own.
    m_backdrop->stackUnder(this);
    m_backdrop->show();
}

void LedgerCellInput::setArea(const QRect &area)
{
    if (area == m_area)
        return;
    m_area = area;
    place();
    scheduleMeasurement();
}

void LedgerCellInput::setTextColor(const QColor &color)
{
    if (color == m_textColor)
        return;
    m_textColor = color;
    scheduleMeasurement();
}

void LedgerCellInput::place()
{
    // The offset is kept as a fraction and rounded just for the geometry. The size stays the
    // area's, so a shift alone causes no resize and no new measurement.
    setGeometry(m_area.translated(0, qRound(m_offset)));
    if (m_backdrop)
        m_backdrop->setGeometry(m_area);
}

void LedgerCellInput::showEvent(QShowEvent *event)
{
    LedgerCell::showEvent(event);
    scheduleMeasurement();
}

void LedgerCellInput::resizeEvent(QResizeEvent *event)
{
    LedgerCell::resizeEvent(event);
    scheduleMeasurement();
}

void LedgerCellInput::changeEvent(QEvent *event)
{
    LedgerCell::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
        scheduleMeasurement();
}

void LedgerCellInput::scheduleMeasurement()
{
    // While the user types nothing is queued: the timer's timeout calls this again.
    if (m_scheduled || m_typing.isActive())
        return;
    m_scheduled = true;
    // After the current frame, when the field has its final size and text.
    QTimer::singleShot(0, this, [this] { measure(); });
}

QCoro::Task<> LedgerCellInput::measure()
{
    m_scheduled = false;
    LedgerGlyphMetrics &metrics = LedgerGlyphMetrics::shared();
    if (m_typing.isActive() || !isVisible() || width() <= 0 || height() <= 0 || !metrics.enabled())
        co_return;
    const GlyphKey key = LedgerGlyphMetrics::keyOf(*this, m_textColor);
    if (m_lastKey == key)
        co_return; // already measured in this state
    // The cell can be deleted while the coroutine waits, so `self` is tested before members are
    // touched again.
    QPointer<LedgerCellInput> self(this);
    auto measurement = metrics.request(this, m_textColor);
    // Recorded before the wait, so that another call in the same state returns early instead of
    // asking twice.
    m_lastKey = measurement.key;
    double value = 0;
    if (measurement.value) {
        value = *measurement.value;
    } else {
        QFuture<double> pending = measurement.pending;
        value = co_await pending;
        if (!self)
            co_return;
    }
    if (m_lastKey != measurement.key)
        co_return; // a newer measurement took over
    // The field may have changed during the wait, and blank text gives NaN. Forgetting the key
    // lets the next schedule measure this state again; the old offset stays.
    if (!isVisible() || LedgerGlyphMetrics::keyOf(*this, m_textColor) != measurement.key || !std::isfinite(value)) {
        m_lastKey.reset();
        co_return;
    }
    // The field's top in the cell is the area's top plus the offset; the ink centre is measured
    // from the field's top.
    const double target = m_area.height() / 2.0 - value;
    // In an area 32 high with the ink's centre 18 below the field's top, the target is 16 − 18 =
    // −2, two pixels up. Differences up to 0.1 are ignored.
    if (std::abs(target - m_offset) > 0.1) {
        m_offset = target;
        place();
    }
}

} // namespace varnelo
