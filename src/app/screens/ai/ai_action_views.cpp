/*
 * Shows and edits the ledger actions proposed by the assistant, which travel as QVariantMap
 * values. AiActionCard builds itself from an AiCardView and puts an items or movement preview
 * inside; the two editor dialogs work on their own fields and leave the outcome in m_result when
 * accepted, so nothing here writes to the ledger. Numbers pass through actionNumber() or
 * parseAiNumber(), where an empty optional means that no usable number was given. Prices become
 * minor units before they are multiplied or summed, so preview and editor reach the same totals.
 */
#include "screens/ai/ai_action_views.h"

#include "models/money.h"
#include "screens/ai/ai_sheet_colors.h"
#include "ui/dialogs.h"
#include "ui/painting.h"
#include "widgets/busy_indicator.h"
#include "widgets/common.h"
#include "widgets/flow_layout.h"

#include <QComboBox>
#include <QContextMenuEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <cmath>

namespace varnelo {

namespace {

const QString kItem = QStringLiteral("الصنف");
const QString kQuantity = QStringLiteral("العدد");
const QString kPrice = QStringLiteral("السعر");
const QString kTotal = QStringLiteral("المجموع");
const QString kUnchanged = QStringLiteral("بدون تغيير");

using ai_sheet::css;
using ai_sheet::withAlpha;

// Wraps by default, so long text grows downward instead of widening the card; callers that need
// one line switch it off, as figure() does. The transparent background lets the ground of the
// surrounding card or table show through.
QLabel *label(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    auto *line = new QLabel(text, parent);
    line->setFont(font);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1; background: transparent;").arg(css(color)));
    return line;
}

// A figure laid out left to right in its cell.
QLabel *figure(const QString &text, const QFont &font, const QColor &color, QWidget *parent)
{
    QLabel *cell = label(text, font, color, parent);
    cell->setWordWrap(false);
    cell->setLayoutDirection(Qt::LeftToRight);
    cell->setAlignment(Qt::AlignRight | Qt::AlignVCenter); // the end of a right-to-left row
    return cell;
}

// Minor units are hundredths here. A price of 2.5 becomes 250; 0.125 gives 12.5, which is rounded
// to 13.
MinorUnits priceMinor(double majorUnits)
{
    return roundHalfAwayFromZero(majorUnits * 100);
}

// A missing price gives empty text while a price of 0 gives a written zero, so a caller that
// treats both alike has to test for it first.
QString priceText(const std::optional<double> &price)
{
    return price ? formatMinorNumber(priceMinor(*price)) : QString();
}

// A line lacking either number counts as 0, so a sum can still be shown for an unfinished list.
// The price is rounded before the multiplication, as in AiLedgerEditor::updateTotals(): quantity 3
// at 2.5 is passed on as lineTotalMinor(3, 250).
MinorUnits lineTotal(const QVariantMap &item)
{
    const std::optional<double> quantity = actionNumber(item.value(QStringLiteral("quantity")));
    const std::optional<double> price = actionNumber(item.value(QStringLiteral("unit_price")));
    if (!quantity || !price)
        return 0;
    return lineTotalMinor(*quantity, priceMinor(*price));
}

// Gives a number field left-to-right layout inside the right-to-left form and filters what is
// typed. The filter hangs on textEdited, which setText() does not send, so text put in by the
// program is not tested here.
void styleNumberField(QLineEdit *field)
{
    field->setLayoutDirection(Qt::LeftToRight);
    field->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QObject::connect(field, &QLineEdit::textEdited, field, [field](const QString &text) {
        // What is not a number is taken back at once, so the field never shows what reads as 0.
        if (!isAiNumberText(text))
            field->undo();
    });
}

} // namespace

// Tests the characters only, not whether they form a number: an empty text and "1.2.3" both pass,
// because a half-typed number must not be taken back. parseAiNumber() gives the final verdict.
// Western, Arabic-Indic and Persian digits are allowed, with point, comma and the Arabic decimal
// separator; a minus sign is not.
bool isAiNumberText(const QString &text)
{
    static const QRegularExpression number(QStringLiteral("^[0-9\\x{0660}-\\x{0669}\\x{06F0}-\\x{06F9}.,\\x{066B}]*$"));
    return number.match(text).hasMatch();
}

// Reads a number in any of the accepted digit scripts. Commas are dropped as grouping marks and
// U+066B becomes a point, so "1,250.5" gives 1250.5, and a comma never acts as a decimal mark.
// Blank or unreadable text gives no value rather than 0, which lets callers tell a missing number
// from a zero.
std::optional<double> parseAiNumber(const QString &text)
{
    QString plain = asciiDigits(text.trimmed());
    plain.remove(u',');
    plain.replace(QChar(0x066B), u'.');
    if (plain.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double value = plain.toDouble(&ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// Takes a number from an action's field, whatever form it came in. A missing key arrives as an
// invalid QVariant and gives no value, as does a null. Text goes the same way as typed input, so
// Arabic digits and grouping commas work there too. A real 0 is returned as 0, and the callers
// decide what it means.
std::optional<double> actionNumber(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    if (value.typeId() == QMetaType::QString)
        return parseAiNumber(value.toString());
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok || !std::isfinite(number))
        return std::nullopt;
    return number;
}

// Uses the action's currency only when it is one of the offered ones, matched exactly after
// upper-casing; a missing or unknown code gives the fallback, which is returned as it is, without
// a look at the list.
QString previewCurrency(const QVariantMap &action, const QList<CurrencyOption> &currencies, const QString &fallback)
{
    // Upper case, as the write stores it.
    const QString code = action.value(QStringLiteral("currency")).toString().toUpper();
    for (const CurrencyOption &currency : currencies) {
        if (currency.code == code)
            return code;
    }
    return fallback;
}

// ---- The items table ------------------------------------------------------------------------

AiLedgerPreview::AiLedgerPreview(const QVariantList &items, const Theme &theme, QWidget *parent)
    : QWidget(parent), m_items(items), m_theme(theme), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("aiLedgerPreview"));
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(Spacing::xs);
    build();
}

// Nothing is shown or hidden piece by piece: the whole content is built again for the new state.
void AiLedgerPreview::setExpanded(bool expanded)
{
    m_expanded = expanded;
    build();
}

// Fills the widget from nothing each time, so a changed expansion needs no record of which rows
// exist. The sum, the line count and the note about unfinished lines cover all items, even while
// only the first kCollapsedRows are drawn.
void AiLedgerPreview::build()
{
    // takeAt() gives up the layout item alone. The widget it managed is still a child of this one
    // and would stay on screen, so it is deleted separately; for an item without a widget that
    // deletes null, which does nothing.
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *cell = inner->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        delete item->widget();
        delete item;
    }
    const Theme &theme = m_theme;
    auto *table = new QWidget(this);
    table->setObjectName(QStringLiteral("aiItemsTable"));
    table->setAttribute(Qt::WA_StyledBackground);
    table->setStyleSheet(
        QStringLiteral("QWidget#aiItemsTable { background: %1; border: 1px solid %2; border-radius: %3px; }")
            .arg(css(theme.input), css(theme.divider))
            .arg(Radius::control));
    auto *grid = new QGridLayout(table);
    grid->setContentsMargins(Spacing::m, Spacing::s, Spacing::m, Spacing::s);
    grid->setHorizontalSpacing(Spacing::m);
    grid->setVerticalSpacing(Spacing::xs);
    grid->setColumnStretch(0, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 2);
    grid->setColumnStretch(3, 2);
    const QFont head = theme.font(TypeScale::small, true);
    int column = 0;
    for (const QString &title : {kItem, kQuantity, kPrice, kTotal})
        grid->addWidget(label(title, head, theme.hint, table), 0, column++);
    // With two items more than kCollapsedRows, the collapsed table draws kCollapsedRows lines and
    // the toggle below offers the other 2. A shorter list is drawn in full and gets no toggle.
    const qsizetype shown = m_expanded ? m_items.size() : std::min<qsizetype>(kCollapsedRows, m_items.size());
    const QFont body = theme.font(TypeScale::label);
    MinorUnits sum = 0;
    bool incomplete = false;
    for (qsizetype i = 0; i < m_items.size(); ++i) {
        const QVariantMap item = m_items[i].toMap();
        const std::optional<double> quantity = actionNumber(item.value(QStringLiteral("quantity")));
        const std::optional<double> price = actionNumber(item.value(QStringLiteral("unit_price")));
        // A quantity or price of 0 counts as unfinished just like a missing one. One such line is
        // enough to bring up the note at the end, even when that line is not drawn.
        incomplete = incomplete || !quantity || *quantity == 0 || !price || *price == 0;
        const MinorUnits total = lineTotal(item);
        sum += total;
        // Skipping comes after the sum and the flag were updated, so the undrawn lines still count
        // in both.
        if (i >= shown)
            continue;
        // Grid row 0 holds the headings, so item 0 goes to row 1.
        const int row = static_cast<int>(i) + 1;
        auto *name = label(item.value(QStringLiteral("name")).toString().trimmed(), body, theme.onSurface, table);
        grid->addWidget(name, row, 0);
        grid->addWidget(figure(quantity ? quantityText(*quantity) : QString(), body, theme.onSurface, table), row, 1);
        // A missing price is marked, not shown as a price of nothing.
        const bool noPrice = !price || *price == 0;
        grid->addWidget(figure(noPrice ? QStringLiteral("—") : priceText(price), body,
                            noPrice ? theme.error : theme.onSurface, table),
            row, 2);
        // A total of 0 is left blank, which covers the lines that lack a quantity or a price.
        grid->addWidget(figure(total == 0 ? QString() : formatMinorNumber(total), theme.font(TypeScale::label, true),
                            theme.onSurface, table),
            row, 3);
    }
    m_layout->addWidget(table);
    // The total bar.
    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("aiItemsTotal"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#aiItemsTotal { background: %1; border-radius: %2px; }")
                           .arg(css(withAlpha(theme.primary, 0.12)))
                           .arg(Radius::chip));
    auto *barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(Spacing::m, Spacing::xs + 2, Spacing::m, Spacing::xs + 2);
    // One item shows only the word for the total; other counts, 0 included, add the number of
    // lines.
    const QString totalLabel = m_items.size() == 1
        ? kTotal
        : kTotal + QStringLiteral(" • ") + QString::number(m_items.size()) + QStringLiteral(" أسطر");
    barRow->addWidget(label(totalLabel, theme.font(TypeScale::label, true), theme.primaryInk, bar), 1);
    barRow->addWidget(figure(formatMinorNumber(sum), theme.font(TypeScale::bodyStrong, true), theme.primaryInk, bar));
    m_layout->addWidget(bar);
    if (m_items.size() > kCollapsedRows) {
        auto *toggle = new QPushButton(m_expanded ? QStringLiteral("عرض أقل")
                                                  : QStringLiteral("عرض كل الأسطر (")
                    + QString::number(m_items.size() - kCollapsedRows) + QStringLiteral(" أخرى)"),
            this);
        toggle->setObjectName(QStringLiteral("aiItemsToggle"));
        toggle->setFlat(true);
        toggle->setFocusPolicy(Qt::TabFocus);
        toggle->setFont(theme.font(TypeScale::label, true));
        toggle->setStyleSheet(
            QStringLiteral("QPushButton { color: %1; border: none; background: transparent; text-align: left; }"
                           "QPushButton:focus { text-decoration: underline; }")
                .arg(css(theme.primaryInk)));
        connect(toggle, &QPushButton::clicked, this, [this] { setExpanded(!m_expanded); });
        m_layout->addWidget(toggle, 0, Qt::AlignLeading);
    }
    if (incomplete) {
        m_layout->addWidget(label(QStringLiteral("بعض الأسطر بدون عدد أو سعر. اضغط «تعديل» لإكمالها قبل الحفظ."),
            theme.font(TypeScale::small), theme.dark ? theme.gold : theme.goldInk, this));
    }
}

// ---- The movement ---------------------------------------------------------------------------

AiMovementPreview::AiMovementPreview(
    const QVariantMap &action, const QString &currencyCode, const Theme &theme, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("aiMovementPreview"));
    // Only the exact text "we_owe" means a debt of ours; another or missing direction is shown as
    // owed to us. AiMovementEditor reads the field by the same rule, so opening the editor does
    // not change the side that the preview showed.
    const bool weOwe = action.value(QStringLiteral("direction")).toString() == QLatin1String("we_owe");
    m_tint = QColor::fromRgba(weOwe ? kAiWeOweRed : kAiOwedToUsGreen);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(Spacing::m, Spacing::s, Spacing::m, Spacing::s);
    row->setSpacing(Spacing::m);
    auto *icon = new QLabel(this);
    icon->setFixedSize(36, 36);
    icon->setAlignment(Qt::AlignCenter);
    icon->setStyleSheet(QStringLiteral("background: %1; border-radius: 18px;").arg(css(withAlpha(m_tint, 0.16))));
    icon->setPixmap(tintedIcon(
        weOwe ? QStringLiteral(":/icons/ai/arrow_north_east.svg") : QStringLiteral(":/icons/ai/arrow_south_west.svg"),
        m_tint, 40)
                        .pixmap(20, 20));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(0);
    const QString description = action.value(QStringLiteral("description")).toString().trimmed();
    texts->addWidget(label(description.isEmpty() ? QStringLiteral("بدون بيان") : description,
        theme.font(TypeScale::body, true), theme.onSurface, this));
    texts->addWidget(label(
        weOwe ? QStringLiteral("دين علينا") : QStringLiteral("دين لنا"), theme.font(TypeScale::small), m_tint, this));
    row->addLayout(texts, 1);
    // An amount that cannot be read appears as zero in the preview; the editor leaves its field
    // empty in that case and asks for a number.
    const std::optional<double> amount = actionNumber(action.value(QStringLiteral("amount")));
    row->addWidget(figure(formatMinor(amount ? priceMinor(*amount) : 0, currencyCode),
        theme.font(TypeScale::headline, true), m_tint, this));
}

void AiMovementPreview::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(withAlpha(m_tint, 0.35), 1));
    painter.setBrush(withAlpha(m_tint, 0.08));
    // The inset is half of the one-pixel pen, which is drawn centred on the outline; without it
    // the outer half would be cut off at the widget's edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), Radius::control, Radius::control);
}

// ---- The items editor -----------------------------------------------------------------------

AiLedgerEditor::AiLedgerEditor(const QString &title, const QString &subject, const QVariantList &items,
    bool optionalValues, const Theme &theme, QWidget *parent)
    : QDialog(parent, Qt::FramelessWindowHint | Qt::Dialog), m_theme(theme), m_optional(optionalValues),
      m_message(nullptr), m_tableBox(nullptr)
{
    // m_optional splits this dialog into two uses. Without it, the dialog edits a whole list of
    // items, with adding, removing and a running sum. With it, the fields are changes to one
    // existing item, where a blank field means that the present value stays, and those three are
    // left out.
    setObjectName(QStringLiteral("aiLedgerEditor"));
    setWindowTitle(title);
    setStyleSheet(
        QStringLiteral("QDialog#aiLedgerEditor { background: %1; }").arg(css(theme.background)) + theme.styleSheet());
    // The dialog has no frame and is laid exactly over the parent's window: the window's top left
    // corner is turned into screen coordinates and its size is taken over.
    if (parent)
        setGeometry(QRect(parent->window()->mapToGlobal(QPoint()), parent->window()->size()));
    auto *page = new QVBoxLayout(this);
    page->setContentsMargins(Spacing::xl, Spacing::l, Spacing::xl, Spacing::l);
    page->setSpacing(Spacing::m);
    auto *top = new QHBoxLayout;
    top->addWidget(label(title, theme.font(TypeScale::titleLarge, true), theme.onSurface, this), 1);
    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), this);
    styleOutlinedButton(cancel, theme);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(cancel);
    auto *saveButton = new QPushButton(QStringLiteral("حفظ التعديل"), this);
    saveButton->setObjectName(QStringLiteral("filled"));
    connect(saveButton, &QPushButton::clicked, this, &AiLedgerEditor::save);
    top->addWidget(saveButton);
    page->addLayout(top);
    auto *subjectRow = new QHBoxLayout;
    auto *book = new QLabel(this);
    book->setPixmap(tintedIcon(QStringLiteral(":/icons/accounts/book.svg"), theme.primary, 40).pixmap(20, 20));
    subjectRow->addWidget(book);
    subjectRow->addWidget(label(subject, theme.font(TypeScale::label), theme.hint, this), 1);
    page->addLayout(subjectRow);

    auto *scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
    m_tableBox = new QWidget(scroll);
    m_tableBox->setObjectName(QStringLiteral("aiEditorTable"));
    m_tableBox->setAttribute(Qt::WA_StyledBackground);
    m_tableBox->setStyleSheet(QStringLiteral("QWidget#aiEditorTable { background: %1; border-radius: %2px; }")
                                  .arg(css(theme.card))
                                  .arg(Radius::tile));
    auto *boxLayout = new QVBoxLayout(m_tableBox);
    boxLayout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    // Row 0 takes the headings and the items follow from row 1. Only the first four columns get a
    // stretch, so the fifth, with the delete buttons, stays as narrow as its content.
    m_table = new QGridLayout;
    m_table->setHorizontalSpacing(Spacing::s);
    m_table->setColumnStretch(0, 4);
    m_table->setColumnStretch(1, 2);
    m_table->setColumnStretch(2, 3);
    m_table->setColumnStretch(3, 3);
    int column = 0;
    for (const QString &heading : {kItem, kQuantity, kPrice, kTotal})
        m_table->addWidget(label(heading, theme.font(TypeScale::small, true), theme.hint, m_tableBox), 0, column++);
    boxLayout->addLayout(m_table);
    // In the optional use save() reads the first row only, so a further row would have no effect
    // and no button offers one.
    if (!m_optional) {
        auto *add = new QPushButton(QStringLiteral("إضافة سطر"), m_tableBox);
        add->setObjectName(QStringLiteral("aiAddRow"));
        styleOutlinedButton(add, theme);
        connect(add, &QPushButton::clicked, this, [this] {
            // addRow() appends at the end, so last() is the row just made and typing can go on in
            // it.
            addRow({});
            m_rows.last().name->setFocus(Qt::OtherFocusReason);
        });
        boxLayout->addWidget(add, 0, Qt::AlignLeading);
    }
    boxLayout->addStretch();
    scroll->setWidget(m_tableBox);
    page->addWidget(scroll, 1);
    page->addWidget(
        label(m_optional ? QStringLiteral("اترك الخانة فارغة لتبقى قيمتها الحالية في الدفتر.")
                         : QStringLiteral("السعر هو سعر الوحدة الواحدة، والمجموع يُحسب تلقائياً كما في الدفتر."),
            theme.font(TypeScale::small), theme.hint, this));
    m_message = label(QString(), theme.font(TypeScale::label, true), theme.error, this);
    m_message->setObjectName(QStringLiteral("aiEditorMessage"));
    // A hidden widget takes no room in the layout, so the page has no gap until showMessage()
    // brings a text.
    m_message->hide();
    page->addWidget(m_message);
    for (const QVariant &item : items)
        addRow(item.toMap());
    // An empty list still opens with one blank row. That gives the user a place to type, and
    // save() can take m_rows.first() in the optional use without asking whether there is one.
    if (m_rows.isEmpty())
        addRow({});
    if (!m_rows.isEmpty())
        m_rows.first().name->setFocus(Qt::OtherFocusReason);
}

int AiLedgerEditor::rowCount() const
{
    return static_cast<int>(m_rows.size());
}

QString AiLedgerEditor::message() const
{
    return m_message->text();
}

// The text also decides the visibility, so an empty string is the way to put the message away.
void AiLedgerEditor::showMessage(const QString &text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

// Makes the widgets of one row, connects them, appends the row and lays out the table again. Row
// holds plain pointers, while the widgets belong to m_tableBox, so a row taken from the list must
// have its widgets deleted by hand, as removeRow() does. Numbers that cannot be read open as empty
// fields, not as 0.
void AiLedgerEditor::addRow(const QVariantMap &item)
{
    const auto numberText = [](const QVariant &value) {
        const std::optional<double> number = actionNumber(value);
        return number ? quantityText(*number) : QString();
    };
    Row row;
    row.name = new QLineEdit(item.value(QStringLiteral("name")).toString(), m_tableBox);
    row.name->setObjectName(QStringLiteral("aiItemName"));
    row.name->setPlaceholderText(m_optional ? kUnchanged : kItem);
    row.quantity = new QLineEdit(numberText(item.value(QStringLiteral("quantity"))), m_tableBox);
    row.quantity->setObjectName(QStringLiteral("aiItemQuantity"));
    row.quantity->setPlaceholderText(m_optional ? kUnchanged : QString());
    styleNumberField(row.quantity);
    row.price = new QLineEdit(numberText(item.value(QStringLiteral("unit_price"))), m_tableBox);
    row.price->setObjectName(QStringLiteral("aiItemPrice"));
    row.price->setPlaceholderText(m_optional ? kUnchanged : QString());
    styleNumberField(row.price);
    // The price keeps room for nine digits and the quantity for six; the name gives way to them
    // in a narrow window.
    const auto digitsWidth = [](QLineEdit *field, int digits) {
        // Measures that many zeros in the field's own font and adds the frame and a small margin
        // for both sides, so the room follows the font size.
        return field->fontMetrics().horizontalAdvance(QString(digits, QLatin1Char('0')))
            + 2 * field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 2 * Spacing::xs;
    };
    row.quantity->setMinimumWidth(digitsWidth(row.quantity, 6));
    row.price->setMinimumWidth(digitsWidth(row.price, 9));
    row.name->setMinimumWidth(digitsWidth(row.name, 4));
    // Ignored makes the layout disregard the name's size hint: it takes the space left over and
    // shrinks down to its minimum width before the figures lose their room.
    row.name->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    row.total = figure(QString(), m_theme.font(TypeScale::label, true), m_theme.onSurface, m_tableBox);
    row.remove = nullptr;
    if (!m_optional) {
        // Only a row of a whole list gets this button; elsewhere the pointer stays null, which
        // relayRows() tests before it uses it.
        row.remove = new QPushButton(m_tableBox);
        row.remove->setToolTip(QStringLiteral("حذف السطر"));
        row.remove->setAccessibleName(row.remove->toolTip());
        row.remove->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), m_theme.error));
        row.remove->setFlat(true);
        row.remove->setFocusPolicy(Qt::TabFocus);
        QPushButton *button = row.remove;
        // The button is remembered, not its index, because removing an earlier row shifts the
        // later ones: after row 0 goes, the button made for row 2 belongs to row 1. The search
        // finds the present index and stops right after the removal, since the list has changed
        // under the loop.
        connect(button, &QPushButton::clicked, this, [this, button] {
            for (int i = 0; i < m_rows.size(); ++i) {
                if (m_rows[i].remove == button) {
                    removeRow(i);
                    return;
                }
            }
        });
    }
    // Connected after the fields got their starting text, so filling a row neither clears a
    // message nor recalculates on its own; relayRows() below does the sums once for the finished
    // row.
    for (QLineEdit *field : {row.name, row.quantity, row.price}) {
        connect(field, &QLineEdit::textChanged, this, [this] {
            showMessage(QString()); // typing clears the message
            updateTotals();
        });
        // Enter saves, as the page's main action.
        connect(field, &QLineEdit::returnPressed, this, &AiLedgerEditor::save);
    }
    m_rows.append(row);
    relayRows();
}

// The last remaining row is never removed, so the table keeps a place to type. relayRows()
// disables that row's button as well, and this test holds the rule for other callers.
void AiLedgerEditor::removeRow(int index)
{
    if (m_rows.size() <= 1)
        return;
    // Taken out of the list before its widgets are deleted, because relayRows() and updateTotals()
    // go through m_rows and would otherwise touch freed fields. A null button in the set is
    // harmless to delete.
    const Row row = m_rows.takeAt(index);
    for (QWidget *widget : {static_cast<QWidget *>(row.name), static_cast<QWidget *>(row.quantity),
             static_cast<QWidget *>(row.price), static_cast<QWidget *>(row.total), static_cast<QWidget *>(row.remove)})
        delete widget;
    relayRows();
}

void AiLedgerEditor::relayRows()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        const Row &row = m_rows[i];
        m_table->addWidget(row.name, i + 1, 0);
        m_table->addWidget(row.quantity, i + 1, 1);
        m_table->addWidget(row.price, i + 1, 2);
        m_table->addWidget(row.total, i + 1, 3);
        if (row.remove) {
            m_table->addWidget(row.remove, i + 1, 4);
            // Set again for every row, because a second row must also free the delete button of
            // the first.
            row.remove->setEnabled(m_rows.size() > 1);
        }
    }
    if (!m_optional) {
        if (!m_total) {
            m_total = figure(QString(), m_theme.font(TypeScale::bodyStrong, true), m_theme.primaryInk, m_tableBox);
            m_total->setObjectName(QStringLiteral("aiEditorTotal"));
        }
        m_table->addWidget(label(kTotal, m_theme.font(TypeScale::label, true), m_theme.primaryInk, m_tableBox),
            static_cast<int>(m_rows.size()) + 1, 0);
        m_table->addWidget(m_total, static_cast<int>(m_rows.size()) + 1, 3);
    }
    updateTotals();
}

// Runs after each change of text and each new layout. A row with only one of its two numbers
// counts as 0 and shows a blank total, so the sum stays usable while the user is still typing.
void AiLedgerEditor::updateTotals()
{
    MinorUnits sum = 0;
    for (const Row &row : std::as_const(m_rows)) {
        const std::optional<double> quantity = parseAiNumber(row.quantity->text());
        const std::optional<double> price = parseAiNumber(row.price->text());
        const MinorUnits total = quantity && price ? lineTotalMinor(*quantity, priceMinor(*price)) : 0;
        row.total->setText(total == 0 ? QString() : formatMinorNumber(total));
        sum += total;
    }
    // The sum label is made by relayRows() for a whole list only, hence the test.
    if (m_total)
        m_total->setText(formatMinorNumber(sum));
}

// Both uses end in a list of maps in m_result, written only after the checks have passed, so a
// refused save or a cancelled dialog leaves it as it was. The fields are parsed again here,
// independently of the totals on screen.
void AiLedgerEditor::save()
{
    QVariantList result;
    if (m_optional) {
        // A blank field leaves its key out of the map instead of storing an empty text or 0, which
        // is how the reader of the result can tell "unchanged" from a new value. The list gets
        // exactly one map, and with all fields blank that map is empty.
        QVariantMap values;
        const Row &row = m_rows.first();
        if (!row.name->text().trimmed().isEmpty())
            values.insert(QStringLiteral("name"), row.name->text().trimmed());
        if (const std::optional<double> quantity = parseAiNumber(row.quantity->text()))
            values.insert(QStringLiteral("quantity"), *quantity);
        if (const std::optional<double> price = parseAiNumber(row.price->text()))
            values.insert(QStringLiteral("unit_price"), *price);
        result.append(values);
    } else {
        for (int i = 0; i < m_rows.size(); ++i) {
            const Row &row = m_rows[i];
            const QString name = row.name->text().trimmed();
            const bool blank
                = name.isEmpty() && row.quantity->text().trimmed().isEmpty() && row.price->text().trimmed().isEmpty();
            // A wholly blank row is passed over, while a partly filled one is refused below.
            if (blank)
                continue;
            const std::optional<double> quantity = parseAiNumber(row.quantity->text());
            const std::optional<double> price = parseAiNumber(row.price->text());
            // The quantity must be above 0, but a price of 0 is accepted as long as it was typed.
            // The message gives the row's place on screen, blank rows counted: a blank first row
            // and an unfinished second one are reported as row 2.
            if (name.isEmpty() || !quantity || *quantity <= 0 || !price) {
                showMessage(QStringLiteral("أكمل السطر ") + QString::number(i + 1)
                    + QStringLiteral(": الصنف والعدد والسعر مطلوبة."));
                return;
            }
            result.append(QVariantMap{{QStringLiteral("name"), name}, {QStringLiteral("quantity"), *quantity},
                {QStringLiteral("unit_price"), *price}});
        }
        // Reached when each row was blank and therefore passed over.
        if (result.isEmpty()) {
            showMessage(QStringLiteral("أضف سطراً واحداً على الأقل."));
            return;
        }
    }
    // Stored before accept(), which sends its signals at once; whoever listens to them can already
    // read the result.
    m_result = result;
    accept();
}

// ---- The movement editor --------------------------------------------------------------------

AiMovementEditor::AiMovementEditor(const QVariantMap &action, bool customerField,
    const QList<CurrencyOption> &currencies, const QString &currencyCode, const Theme &theme, QWidget *parent)
    : QDialog(parent), m_action(action), m_theme(theme), m_currencies(currencies)
{
    setObjectName(QStringLiteral("aiMovementEditor"));
    QVBoxLayout *layout = setUpFormDialog(this, theme, QStringLiteral("تعديل الحركة"), 420);
    // When the customer is already settled by the place the editor was opened from, the field is
    // not made and m_customer stays null. The Enter connections and save() test for that, and the
    // action's own customer entry is then left alone.
    if (customerField) {
        addFieldLabel(layout, theme, QStringLiteral("العميل"));
        m_customer = new QLineEdit(action.value(QStringLiteral("customer")).toString(), this);
        m_customer->setObjectName(QStringLiteral("aiCustomer"));
        layout->addWidget(m_customer);
        m_customerError = addFieldError(layout, theme, QStringLiteral("aiCustomerError"));
        connect(m_customer, &QLineEdit::textEdited, this, [this] { setFieldError(m_customerError, QString()); });
    }
    auto *tiles = new QHBoxLayout;
    const auto tile = [&](const QString &text, QRgb color, const QString &icon) {
        auto *button = new QPushButton(text, this);
        button->setCheckable(true);
        button->setMinimumHeight(52);
        button->setFont(theme.font(TypeScale::body, true));
        button->setIcon(tintedIcon(icon, QColor::fromRgba(color)));
        const QColor tint = QColor::fromRgba(color);
        // The placeholders are filled by order of call, not by position in the text: the call with
        // four strings takes %1 to %4, the radius then takes the lowest one left, %5, and the
        // focus colour %6. Swapping the last two calls would swap their values.
        button->setStyleSheet(
            QStringLiteral("QPushButton { background: %1; color: %2; border: 1.5px solid %3; border-radius: %5px; }"
                           "QPushButton:checked { background: %4; border: 2px solid %2; }"
                           "QPushButton:focus { border: 2px solid %6; }")
                .arg(css(theme.input), css(tint), css(theme.divider), css(withAlpha(tint, 0.16)))
                .arg(Radius::control)
                .arg(css(theme.primaryInk)));
        tiles->addWidget(button);
        return button;
    };
    m_owedToUs = tile(QStringLiteral("دين لنا"), kAiOwedToUsGreen, QStringLiteral(":/icons/ai/arrow_south_west.svg"));
    m_weOweTile = tile(QStringLiteral("دين علينا"), kAiWeOweRed, QStringLiteral(":/icons/ai/arrow_north_east.svg"));
    connect(m_owedToUs, &QPushButton::clicked, this, [this] { chooseDirection(false); });
    connect(m_weOweTile, &QPushButton::clicked, this, [this] { chooseDirection(true); });
    layout->addLayout(tiles);
    // Must come after both tiles are made, because it sets the checked state of each.
    chooseDirection(action.value(QStringLiteral("direction")).toString() == QLatin1String("we_owe"));

    addFieldLabel(layout, theme, QStringLiteral("البيان"));
    m_description = new QLineEdit(action.value(QStringLiteral("description")).toString(), this);
    m_description->setObjectName(QStringLiteral("aiDescription"));
    layout->addWidget(m_description);
    addFieldLabel(layout, theme, QStringLiteral("المبلغ"));
    const std::optional<double> amount = actionNumber(action.value(QStringLiteral("amount")));
    // The field refuses a minus sign, so a negative amount is opened without it: -50 appears as
    // 50. The side of the debt is told by the direction tiles alone.
    m_amount = new QLineEdit(amount ? quantityText(std::abs(*amount)) : QString(), this);
    m_amount->setObjectName(QStringLiteral("aiAmount"));
    styleNumberField(m_amount);
    layout->addWidget(m_amount);
    m_amountError = addFieldError(layout, theme, QStringLiteral("aiAmountError"));
    connect(m_amount, &QLineEdit::textEdited, this, [this] { setFieldError(m_amountError, QString()); });
    addFieldLabel(layout, theme, QStringLiteral("العملة"));
    m_currency = new QComboBox(this);
    m_currency->setObjectName(QStringLiteral("aiCurrency"));
    // The user sees the symbol, while the code travels as the item's data; save() reads the data,
    // so the shown text can change freely.
    for (const CurrencyOption &currency : currencies)
        m_currency->addItem(currency.symbol, currency.code);
    // findData() gives -1 for a code that is not in the list, and max() turns that into 0, so the
    // first currency is selected instead of leaving the box without a choice.
    m_currency->setCurrentIndex(std::max(0, m_currency->findData(currencyCode)));
    layout->addWidget(m_currency);
    QPushButton *saveButton = addDialogButtons(this, layout, QStringLiteral("حفظ التعديل"));
    connect(saveButton, &QPushButton::clicked, this, &AiMovementEditor::save);
    for (QLineEdit *field : {m_customer, m_description, m_amount}) {
        if (field)
            connect(field, &QLineEdit::returnPressed, this, &AiMovementEditor::save);
    }
}

// A click has already flipped the checkable tile by the time this runs. Setting both states again
// keeps exactly one tile checked, even when the user presses the one that was checked before.
void AiMovementEditor::chooseDirection(bool weOwe)
{
    m_weOwe = weOwe;
    m_weOweTile->setChecked(weOwe);
    m_owedToUs->setChecked(!weOwe);
}

// Goes through both checks before giving up, so a missing customer and a wrong amount are marked
// in the same attempt. An amount of 0 is refused like a missing one.
void AiMovementEditor::save()
{
    bool ok = true;
    if (m_customer && m_customer->text().trimmed().isEmpty()) {
        setFieldError(m_customerError, QStringLiteral("اكتب اسم العميل"));
        ok = false;
    }
    const std::optional<double> amount = parseAiNumber(m_amount->text());
    if (!amount || *amount <= 0) {
        setFieldError(m_amountError, QStringLiteral("أدخل مبلغًا صحيحًا"));
        ok = false;
    }
    if (!ok)
        return;
    // Starts from the whole incoming action and replaces only the edited entries, so others, such
    // as its type, are carried through unchanged.
    QVariantMap result = m_action;
    if (m_customer)
        result.insert(QStringLiteral("customer"), m_customer->text().trimmed());
    result.insert(QStringLiteral("direction"), m_weOwe ? QStringLiteral("we_owe") : QStringLiteral("owed_to_us"));
    result.insert(QStringLiteral("description"), m_description->text().trimmed());
    result.insert(QStringLiteral("amount"), *amount);
    result.insert(QStringLiteral("currency"), m_currency->currentData().toString());
    m_result = result;
    accept();
}

// ---- The card -------------------------------------------------------------------------------

AiActionCard::AiActionCard(QWidget *parent) : QWidget(parent), m_layout(new QVBoxLayout(this))
{
    setObjectName(QStringLiteral("aiActionCard"));
    m_layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    m_layout->setSpacing(Spacing::s);
}

// Throws away the former content and builds the card again from the view, so each change of state
// goes through here. The card carries out nothing itself: the buttons and name chips only send
// mainPressed, editPressed and chosen.
void AiActionCard::show(const AiCardView &view, const Theme &theme)
{
    // The focus stays where it was when the card is rebuilt under it.
    const bool mainHadFocus = m_main && m_main->hasFocus();
    const bool editHadFocus = m_edit && m_edit->hasFocus();
    // A copy is kept because contextMenuEvent() reads the choices long after this call has
    // returned.
    m_view = view;
    while (QLayoutItem *item = m_layout->takeAt(0)) {
        // The title and button rows are nested layouts. Their widgets are children of the card,
        // not of the layout, so deleting the layout alone would leave them on screen.
        if (QLayout *inner = item->layout()) {
            while (QLayoutItem *cell = inner->takeAt(0)) {
                delete cell->widget();
                delete cell;
            }
        }
        delete item->widget();
        delete item;
    }
    // The old buttons are gone by now. A view without a button makes no new ones, and the focus
    // code below and the context menu would then follow pointers to deleted widgets.
    m_main = m_edit = nullptr;
    const QColor green = QColor::fromRgba(kAiResultGreen);
    m_ground = theme.card;
    m_border = view.border == AiCardView::Border::done ? green
        : view.border == AiCardView::Border::awaiting  ? theme.gold
                                                       : withAlpha(theme.primary, 0.28);

    auto *title = new QHBoxLayout;
    title->setSpacing(Spacing::s);
    auto *icon = new QLabel(this);
    // The title's check mark depends on there being a result, while the border follows its own
    // field in the view; the two are set independently.
    const bool done = view.result.has_value();
    icon->setPixmap(
        tintedIcon(done ? QStringLiteral(":/icons/settings/check.svg") : view.icon, done ? green : theme.primary, 40)
            .pixmap(20, 20));
    title->addWidget(icon);
    QLabel *heading = label(view.title, theme.font(TypeScale::emphasis, true), theme.onSurface, this);
    heading->setObjectName(QStringLiteral("aiCardTitle"));
    title->addWidget(heading, 1);
    if (view.awaitingBadge) {
        QLabel *badge
            = label(QStringLiteral("بانتظار تأكيدك"), theme.font(TypeScale::caption, true), theme.goldInk, this);
        badge->setWordWrap(false);
        badge->setObjectName(QStringLiteral("aiAwaitingBadge"));
        // This replaces the whole style sheet that label() set, so the text colour has to be given
        // again along with the background.
        badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; padding: 2px 8px;")
                                 .arg(css(theme.dark ? theme.gold : theme.goldInk), css(withAlpha(theme.gold, 0.2)))
                                 .arg(Radius::tiny + 4));
        title->addWidget(badge);
    }
    m_layout->addLayout(title);
    QLabel *subject = label(view.subject, theme.font(TypeScale::small), theme.hint, this);
    subject->setObjectName(QStringLiteral("aiCardSubject"));
    m_layout->addWidget(subject);

    // A single name leaves nothing to choose, so chips appear from two names on; the context menu
    // keeps to the same limit.
    if (view.choices.size() >= 2) {
        m_layout->addWidget(label(QStringLiteral("وجدت أكثر من اسم مطابق، اختر المقصود:"), theme.font(TypeScale::label),
            theme.onSurface, this));
        auto *chips = new QWidget(this);
        auto *flow = new FlowLayout(chips, Spacing::xs);
        for (const QString &name : view.choices) {
            auto *chip = new QPushButton(name, chips);
            chip->setObjectName(QStringLiteral("aiChoice"));
            styleOutlinedButton(chip, theme);
            // The name is captured by value, because the click comes after the loop and possibly
            // after the view it was read from is gone.
            connect(chip, &QPushButton::clicked, this, [this, name] { Q_EMIT chosen(name); });
            flow->addWidget(chip);
        }
        m_layout->addWidget(chips);
    }
    // Other types get no preview, and the card then rests on the texts of the view.
    const QString type = view.action.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("add_items"))
        m_layout->addWidget(new AiLedgerPreview(view.action.value(QStringLiteral("items")).toList(), theme, this));
    else if (type == QLatin1String("add_movement"))
        m_layout->addWidget(new AiMovementPreview(view.action, view.previewCurrency, theme, this));
    const auto rule = [&] {
        auto *line = new QFrame(this);
        line->setFixedHeight(1);
        line->setStyleSheet(QStringLiteral("background: %1;").arg(css(theme.divider)));
        m_layout->addWidget(line);
    };
    if (!view.details.isEmpty()) {
        rule();
        for (const QString &detail : view.details)
            m_layout->addWidget(label(detail, theme.font(TypeScale::label), theme.onSurface, this));
    }
    if (view.answer) {
        rule();
        QLabel *answer = label(*view.answer, theme.font(TypeScale::body, true), theme.onSurface, this);
        answer->setObjectName(QStringLiteral("aiCardAnswer"));
        answer->setTextInteractionFlags(Qt::TextSelectableByMouse);
        m_layout->addWidget(answer);
    }
    if (view.error) {
        QLabel *error = label(*view.error, theme.font(TypeScale::label, true), theme.error, this);
        error->setObjectName(QStringLiteral("aiCardError"));
        m_layout->addWidget(error);
    }
    if (view.result) {
        QLabel *result = label(*view.result, theme.font(TypeScale::label, true), green, this);
        result->setObjectName(QStringLiteral("aiCardResult"));
        m_layout->addWidget(result);
    }
    if (view.button != AiCardView::Button::none) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(Spacing::s);
        m_main = new QPushButton(
            view.button == AiCardView::Button::confirm ? QStringLiteral("تأكيد وحفظ") : QStringLiteral("تنفيذ"), this);
        m_main->setObjectName(QStringLiteral("filled"));
        // While the action runs, both buttons are disabled so that it cannot be started twice. The
        // context menu asks the same state and drops their entries too.
        m_main->setEnabled(!view.busy);
        connect(m_main, &QPushButton::clicked, this, &AiActionCard::mainPressed);
        if (view.busy) {
            // The small progress indicator stands in the button beside its words.
            auto *inside = new QHBoxLayout(m_main);
            inside->setContentsMargins(12, 0, 12, 0);
            auto *busy = new BusyIndicator(18, m_main);
            busy->setColor(theme.hint);
            inside->addWidget(busy, 0, Qt::AlignLeading | Qt::AlignVCenter);
            inside->addStretch();
        }
        buttons->addWidget(m_main);
        // Editing is offered only beside a main button; with Button::none neither appears,
        // whatever editable says.
        if (view.editable) {
            m_edit = new QPushButton(QStringLiteral("تعديل"), this);
            m_edit->setObjectName(QStringLiteral("aiEdit"));
            styleOutlinedButton(m_edit, theme);
            m_edit->setMinimumHeight(48);
            m_edit->setEnabled(!view.busy);
            connect(m_edit, &QPushButton::clicked, this, &AiActionCard::editPressed);
            buttons->addWidget(m_edit);
        }
        buttons->addStretch();
        m_layout->addLayout(buttons);
    }
    // The flags were read before the old buttons were deleted; the focus goes to the new button of
    // the same role, if the view has one.
    if (mainHadFocus && m_main)
        m_main->setFocus(Qt::OtherFocusReason);
    else if (editHadFocus && m_edit)
        m_edit->setFocus(Qt::OtherFocusReason);
    // The border and ground colours are used in paintEvent() only, so a repaint has to be asked
    // for.
    update();
}

void AiActionCard::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(m_border, 1.5));
    painter.setBrush(m_ground);
    // As in the movement preview, the inset is half the pen's width, here 0.75 for 1.5.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75), Radius::tile, Radius::tile);
}

void AiActionCard::contextMenuEvent(QContextMenuEvent *event)
{
    // The card's own actions, from the keyboard's menu key or a right click.
    QMenu menu(this);
    if (m_main && m_main->isEnabled())
        menu.addAction(m_main->text(), this, &AiActionCard::mainPressed);
    if (m_edit && m_edit->isEnabled())
        menu.addAction(m_edit->text(), this, &AiActionCard::editPressed);
    for (const QString &name : m_view.choices.size() >= 2 ? m_view.choices : QStringList())
        menu.addAction(name, this, [this, name] { Q_EMIT chosen(name); });
    // An idle card without choices has nothing to offer, and no empty menu is opened.
    if (menu.isEmpty())
        return;
    menu.exec(event->globalPos());
}

} // namespace varnelo
