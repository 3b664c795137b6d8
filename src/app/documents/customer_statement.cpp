/*
 * Turns a customer's movements into a right-to-left PDF statement. customerStatement sorts a copy
 * of the movements and chooses the currencies to show; for each one figuresFor reduces them to
 * totals, an opening balance and printable rows, and StatementBuilder::section lays those out as
 * blocks. renderPdf then places the sections on pages, calling back to the same builder for the
 * header and footer and to paintPaper for the background. Amounts stay in MinorUnits through the
 * sums and become text just for printing. A missing font, an unreadable date and a runtime_error
 * from the renderer all reach the caller as StatementError.
 */
#include "documents/customer_statement.h"

#include "documents/bundled_fonts.h"
#include "documents/document_layout.h"
#include "models/currency_option.h"
#include "models/money.h"
#include "models/timestamp.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace varnelo {

using namespace documents;

namespace {

const QColor kGreen(0x4F, 0x79, 0x42);
const QColor kDeepGreen(0x3A, 0x5C, 0x31);
const QColor kPaleGreen(0xEE, 0xF3, 0xEC);
const QColor kGrey(0x6D, 0x75, 0x6F);
const QColor kInk(0x1F, 0x24, 0x20);
const QColor kRuleGrey(0xD9, 0xDE, 0xD9);
const QColor kOurs(0x2E, 0x7D, 0x32);
const QColor kTheirs(0xC6, 0x28, 0x28);
const QColor kGold(0xF6, 0xAE, 0x2D);
const QColor kAlternate(0xF6, 0xF8, 0xF6);
const QString kSeparator = QStringLiteral("  •  ");

// The family of the bundled Cairo faces; a missing face ends the statement.
QString statementFamily()
{
    // Both files are registered because style() asks for one family in normal and bold weight. The
    // name returned is that of the last file, so text finds the first file's face only if the two
    // share a family name.
    const QString family
        = bundledFontFamily({QStringLiteral(":/fonts/Cairo.ttf"), QStringLiteral(":/fonts/Cairo-Bold.ttf")});
    if (family.isEmpty())
        throw StatementError(QStringLiteral("تعذّر تحميل خط الكشف."));
    return family;
}

// An invalid date gives an empty string, as QDate::toString does.
QString day(const QDate &date)
{
    return date.toString(QStringLiteral("yyyy/MM/dd"));
}

// A stored movement date as local time: a UTC marker or an offset is honoured.
QDateTime movementTime(const QString &text)
{
    // Text with a UTC marker or an offset moves to local time, which can change its day:
    // 2024-03-01T22:30:00Z is 01:30 on 2 March on a machine at UTC+3, and is filtered and printed
    // under 2 March. Text neither parser reads comes back as an invalid QDateTime, which callers
    // must test for.
    QDateTime parsed = QDateTime::fromString(text, Qt::ISODateWithMs);
    if (!parsed.isValid())
        parsed = parseTimestampText(text);
    return parsed.isValid() ? parsed.toLocalTime() : parsed;
}

// The amounts are already text, and at most one of ours and theirs is filled. The balance stays a
// number because its sign decides the word printed after it.
struct StatementRow {
    QString date, description, notes, ours, theirs;
    MinorUnits balance = 0;
};

// The four sums cover different spans from the rows: balance, receivable and payable take in what
// came before the period, opening is the balance just before it, and rows hold the period's own
// movements.
struct SectionFigures {
    QString currency;
    QList<StatementRow> rows;
    MinorUnits balance = 0, receivable = 0, payable = 0, opening = 0;
};

// Works in one pass, so the list must already be in printing order: each row's balance is the
// running sum at that point. With a from-date of 1 March, a kind 1 of 500 in February and a kind 3
// of 200 in March give an opening of 500, a single row with 200 under theirs and a balance of 300.
SectionFigures figuresFor(const QString &currency, const QList<FinancialMovement> &sorted, const StatementInput &input)
{
    SectionFigures figures{currency, {}, 0, 0, 0, 0};
    // The limit is exclusive and sits at midnight after the last day, whatever time of day
    // input.to holds. For 31 March at 14:00 it is 1 April 00:00, so a movement at 23:59 on the
    // 31st still counts.
    const std::optional<QDateTime> end
        = input.to ? std::optional(QDateTime(input.to->date().addDays(1), QTime(0, 0))) : std::nullopt;
    for (const FinancialMovement &m : sorted) {
        if (m.currencyCode != currency)
            continue;
        // The date is checked before the period is applied, so one unreadable date in this
        // currency ends the statement wherever the movement would have fallen. Other currencies
        // have been skipped by then.
        const QDateTime when = movementTime(m.date);
        if (!when.isValid())
            throw StatementError(
                QStringLiteral("تاريخ حركة لا يُقرأ: «%1» (%2).")
                    .arg(m.date,
                        m.description.trimmed().isEmpty() ? QStringLiteral("بلا بيان") : m.description.trimmed()));
        // Leaving before the sums are touched keeps movements after the period out of the totals
        // as well as out of the rows.
        if (end && when >= *end)
            continue;
        // Kinds 1 and 4 raise the balance and the others lower it. The branches below split the
        // same amounts so that, for kinds 1 to 4, balance equals receivable minus payable: a kind
        // 1 of 500, a kind 3 of 200 and a kind 2 of 100 give 300, 100 and a balance of 200. A
        // change to one side needs the matching change to the other.
        const bool inOurFavour = m.kind == 1 || m.kind == 4;
        const MinorUnits signedAmount = inOurFavour ? m.amountMinor : -m.amountMinor;
        figures.balance += signedAmount;
        if (m.kind == 1)
            figures.receivable += m.amountMinor;
        else if (m.kind == 3)
            figures.receivable -= m.amountMinor;
        else if (m.kind == 2)
            figures.payable += m.amountMinor;
        else if (m.kind == 4)
            figures.payable -= m.amountMinor;
        // Earlier movements have already entered the totals; here they just carry the opening
        // balance forward and print no row. If there are none, opening stays 0.
        if (input.from && when < *input.from) {
            figures.opening = figures.balance;
            continue;
        }
        StatementRow row;
        row.date = day(when.date());
        // An empty description (or one of spaces) prints a dash; one of diacritics alone prints
        // empty, as it is.
        row.description = m.description.trimmed().isEmpty() ? QStringLiteral("—") : withoutDiacritics(m.description);
        if (input.showNotes && !m.notes.trimmed().isEmpty())
            row.notes = withoutDiacritics(m.notes.trimmed());
        // The column shows the direction, so the amount prints without a sign. The signed value
        // picks the column, not the kind: a kind 1 stored as -50 prints 50 under theirs, and a
        // zero amount leaves both columns blank.
        const QString amount = formatMinorNumber(signedAmount < 0 ? -signedAmount : signedAmount);
        if (signedAmount >= 1)
            row.ours = amount;
        else if (signedAmount < 0)
            row.theirs = amount;
        row.balance = figures.balance;
        figures.rows.append(row);
    }
    return figures;
}

// The store's logo decoded once, no larger than its 48 pt square needs at 300 dots per inch (a
// photo from a phone would otherwise be embedded at full size).
QImage printedLogo(const std::optional<QByteArray> &bytes)
{
    // No bytes and bytes that do not decode both give a null image, and the header then leaves out
    // the logo and its gap.
    if (!bytes)
        return {};
    const QImage logo = QImage::fromData(*bytes);
    // 48 points at 300 dots per inch are 48 * 300 / 72 = 200 pixels.
    constexpr int kSide = 48 * 300 / 72;
    // The shorter side decides, because the header fills a square with the logo and crops the
    // rest. An 800 by 600 image shrinks to about 266 by 200, while a 1000 by 150 one is left
    // alone, since scaling could only enlarge its short side.
    if (logo.isNull() || std::min(logo.width(), logo.height()) <= kSide)
        return logo;
    return logo.scaled(kSide, kSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
}

class StatementBuilder {
public:
    StatementBuilder(const StatementInput &input, QString family)
        : m_input(input), m_family(std::move(family)), m_logo(printedLogo(input.storeLogo))
    {
    }

    TextStyle style(double points, bool bold = false, QColor color = kInk, Align align = Align::Start) const
    {
        return TextStyle{m_family, points, bold, std::move(color), align};
    }

    // Runs twice for each page: while pages are being filled, with a count of 0, and again when
    // painting, with the real count. Its height may depend on the page number but not on the
    // count, or the blocks below would no longer start where the header ends.
    BlockPtr header(PageInfo page) const
    {
        const bool first = page.number == 1;
        QList<Cell> cells;
        if (!m_logo.isNull()) {
            const double side = first ? 48 : 30;
            // Every page draws the same QImage, so the writer embeds it once and refers to it.
            cells.append(
                {painted(side,
                     [logo = m_logo](QPainter &painter, const QRectF &area) {
                         const QRectF square(area.right() - area.height(), area.top(), area.height(), area.height());
                         QPainterPath clip;
                         // The corner keeps its proportion to the square: 8 points at a side of
                         // 48, 5 points at 30.
                         const double radius = area.height() * 8 / 48;
                         clip.addRoundedRect(square, radius, radius);
                         // The clip stays set on the painter when this function returns; the save
                         // and restore around the call in Painted::paint undo it.
                         painter.setClipPath(clip);
                         // Scaled to cover the square, centred.
                         const QSizeF size = QSizeF(logo.size()).scaled(square.size(), Qt::KeepAspectRatioByExpanding);
                         // The overflow is shared between both sides. A 266 by 200 logo in a 48
                         // point square is drawn about 63.8 points wide, and the clip cuts some
                         // 7.9 points off either side.
                         const QRectF target(square.center() - QPointF(size.width() / 2, size.height() / 2), size);
                         painter.setRenderHint(QPainter::SmoothPixmapTransform);
                         painter.drawImage(target, logo);
                     }),
                    0, side});
            // The gap is a cell of its own inside the condition, so without a logo the titles
            // begin right at the edge.
            cells.append({spacer(0), 0, 10});
        }
        // Diacritics go before the trim, so a description made of nothing else counts as empty and
        // the general title takes its place.
        const QString description = withoutDiacritics(m_input.storeDescription).trimmed();
        QList<BlockPtr> titles{
            text(description.isEmpty() ? QStringLiteral("كشف حساب") : description, style(first ? 15 : 11, true, kInk))};
        if (first) {
            // Just the first page carries the contact line. Empty parts are dropped before
            // joining, so the separator appears only between two parts that are both there.
            QStringList contact;
            for (const QString &part :
                {withoutDiacritics(m_input.storePhone).trimmed(), withoutDiacritics(m_input.storeCountry).trimmed()})
                if (!part.isEmpty())
                    contact.append(part);
            if (!contact.isEmpty())
                titles.append(text(contact.join(kSeparator), style(9.5, false, kGrey)));
        }
        // The weight gives the titles whatever width the logo and the badge leave over.
        cells.append({column(titles), 1});
        BoxStyle badgeStyle;
        badgeStyle.radiusPoints = 8;
        badgeStyle.insetPoints = QMarginsF(12, 6, 12, 6);
        // The gradient is made at paint time from the box's real area, since the badge's size is
        // not known until layout.
        badgeStyle.brush = [](const QRectF &area) {
            QLinearGradient gradient(area.topLeft(), area.bottomRight());
            gradient.setColorAt(0, kGreen);
            gradient.setColorAt(1, kDeepGreen);
            return QBrush(gradient);
        };
        cells.append(
            {box(column({text(QStringLiteral("كشف حساب عميل"), style(first ? 12 : 10, true, Qt::white)),
                     text(QStringLiteral("تاريخ الإصدار ") + day(m_input.issueDate), style(8.5, false, Qt::white))}),
                 badgeStyle),
                0});
        return column({row(cells), spacer(8), rule(2, kGreen)});
    }

    // Also called with a count of 0 while pages are being filled. The height reserved then must
    // still hold once the real count is printed, so the page text has to keep to the same number
    // of lines.
    BlockPtr footer(PageInfo page) const
    {
        return column({spacer(10), rule(1, kRuleGrey), spacer(6),
            row({{text(QStringLiteral("أعد عبر تطبيق فارنيلو"), style(9, false, kGrey)), 1},
                {text(QStringLiteral("صفحة %1 من %2").arg(page.number).arg(page.count),
                     style(9, false, kGrey, Align::End)),
                    1}})});
    }

    // Each add is a unit that the renderer keeps on one page, so the way the blocks are grouped
    // here decides where a page may break.
    Section section(const SectionFigures &f, const QString &periodText) const
    {
        Section s;
        const QString code = f.currency;
        s.add(spacer(10));

        // The customer at the right, the currency and the period at the left.
        QList<BlockPtr> who{text(QStringLiteral("العميل"), style(8.5, false, kGrey)),
            text(withoutDiacritics(m_input.customer.name), style(13, true))};
        QStringList contact;
        // The customer's own notes print whatever showNotes says; that switch governs the notes of
        // the movements.
        for (const QString &part : {m_input.customer.phone.trimmed(), m_input.customer.notes.trimmed()})
            if (!part.isEmpty())
                contact.append(part);
        if (!contact.isEmpty())
            who.append(text(contact.join(kSeparator), style(9, false, kGrey)));
        const QList<BlockPtr> currency{
            text(QStringLiteral("العملة: ") + withoutDiacritics(CurrencyOption::byCode(code).name),
                style(10, true, kInk, Align::End)),
            text(periodText, style(9, false, kGrey, Align::End))};
        BoxStyle customerBox;
        customerBox.fill = kPaleGreen;
        customerBox.radiusPoints = 8;
        customerBox.insetPoints = QMarginsF(10, 10, 10, 10);
        s.add(box(row({{column(who), 1}, {column(currency), 1}}, 8), customerBox));
        s.add(spacer(12));

        // Totals: ours, theirs, and the net on green.
        const auto summary = [&](const QString &label, const QString &value, QColor colour, bool filled) {
            BoxStyle st;
            st.fill = filled ? kGreen : QColor(Qt::white);
            st.border = filled ? kGreen : colour;
            st.borderPoints = 1.2;
            st.radiusPoints = 8;
            st.insetPoints = QMarginsF(8, 8, 8, 8);
            // The outer box adds nothing but 3 points of inset at either side, which holds
            // neighbouring summaries apart without narrowing the inner border's own padding.
            BoxStyle gap;
            gap.insetPoints = QMarginsF(3, 0, 3, 0);
            return box(box(column({text(label, style(9, false, filled ? QColor(Qt::white) : kGrey, Align::Centre)),
                               text(value, style(12, true, filled ? QColor(Qt::white) : colour, Align::Centre))}),
                           st),
                gap);
        };
        // The label carries the direction and the value below prints without a sign: a balance of
        // -2500 shows 2500 under the label for what we owe.
        const QString netLabel = f.balance > 0 ? QStringLiteral("الصافي النهائي • لنا عليه")
            : f.balance < 0                    ? QStringLiteral("الصافي النهائي • علينا له")
                                               : QStringLiteral("الصافي النهائي");
        const QString netValue
            = f.balance == 0 ? QStringLiteral("متوازن") : formatMinor(f.balance < 0 ? -f.balance : f.balance, code);
        // Equal weights make three equal widths. The first two totals keep their sign: a kind 1 of
        // 300 against a kind 3 of 500 leaves receivable at -200.
        s.add(row({{summary(QStringLiteral("إجمالي لنا عليه"), formatMinor(f.receivable, code), kOurs, false), 1},
            {summary(QStringLiteral("إجمالي علينا له"), formatMinor(f.payable, code), kTheirs, false), 1},
            {summary(netLabel, netValue, kGreen, true), 1}}));

        // The opening line explains the rows below it: opening plus the rows' signed amounts gives
        // the net above. Without a from-date the rows start from zero and the line is left out.
        if (m_input.from) {
            const QString opening = f.opening == 0 ? QStringLiteral("متوازن")
                                                   : formatMinor(f.opening < 0 ? -f.opening : f.opening, code)
                    + (f.opening > 0 ? QStringLiteral(" (لنا عليه)") : QStringLiteral(" (علينا له)"));
            s.add(spacer(8));
            s.add(text(QStringLiteral("الرصيد في بداية الفترة: ") + opening, style(10, true)));
        }
        s.add(spacer(12));

        // The totals above need not be zero here: when all the movements come before the period,
        // they still count there and in the opening balance.
        if (f.rows.isEmpty()) {
            BoxStyle empty;
            empty.border = kRuleGrey;
            empty.borderPoints = 1;
            empty.radiusPoints = 8;
            empty.insetPoints = QMarginsF(18, 18, 18, 18);
            s.add(box(
                text(QStringLiteral("لا توجد حركات في هذه الفترة"), style(12, false, kGrey, Align::Centre)), empty));
        } else {
            QList<QList<BlockPtr>> cells;
            for (const StatementRow &r : f.rows) {
                QList<BlockPtr> described{text(r.description, style(9))};
                if (!r.notes.isEmpty())
                    described.append(text(r.notes, style(7.5, false, kGrey)));
                const QString balance = r.balance == 0 ? QStringLiteral("0")
                                                       : formatMinorNumber(r.balance < 0 ? -r.balance : r.balance)
                        + (r.balance > 0 ? QStringLiteral(" لنا") : QStringLiteral(" علينا"));
                // The order of the cells must match the column titles given to table() below,
                // because cells and titles are paired by position alone.
                cells.append({text(r.date, style(8.5, false, kInk, Align::Centre)), column(described),
                    text(r.ours, style(9, false, kOurs, Align::Centre)),
                    text(r.theirs, style(9, false, kTheirs, Align::Centre)),
                    text(balance, style(9, true, kInk, Align::Centre))});
            }
            TableStyle tableStyle;
            tableStyle.header = style(9.5, false, Qt::white, Align::Centre);
            tableStyle.headerFill = kGreen;
            tableStyle.rowFills = {Qt::white, kAlternate};
            tableStyle.ruleColor = kRuleGrey;
            tableStyle.rulePoints = 0.6;
            tableStyle.cellInsetPoints = QMarginsF(5, 4, 5, 4);
            // Widths are shares of the total weight, 11.4 here, so the description column takes
            // 4.0 / 11.4, about 35 percent. addTable attaches the title row to every data row, so
            // it can be repeated after a page break.
            s.addTable(
                table({{QStringLiteral("التاريخ"), 1.6}, {QStringLiteral("البيان"), 4.0}, {QStringLiteral("لنا"), 1.8},
                          {QStringLiteral("علينا"), 1.8}, {QStringLiteral("الرصيد التراكمي"), 2.2}},
                    cells, tableStyle));
        }

        s.add(spacer(30));
        const auto signature = [&](const QString &label) {
            return column(
                {rule(0.8, kGrey, 150, Align::Centre), spacer(4), text(label, style(9, false, kGrey, Align::Centre))});
        };
        // The middle cell takes all the spare width and pushes the two signatures to the edges.
        // Both stand in one row block, so a page break cannot part a line from its label.
        s.add(row({{signature(QStringLiteral("توقيع العميل")), 0, 150}, {spacer(0), 1},
            {signature(QStringLiteral("التوقيع أو الختم")), 0, 150}}));
        return s;
    }

private:
    // A reference, not a copy: the input must outlive the builder and any callback that uses it.
    const StatementInput &m_input;
    QString m_family;
    QImage m_logo;
};

// Called for each page before anything else is drawn, so the content lies on top. The save and
// restore keep its pen and brush from reaching the blocks.
void paintPaper(QPainter &painter, const QRectF &page, const Canvas &canvas)
{
    painter.save();
    painter.fillRect(page, Qt::white);
    // A pale circle whose square starts 70 pt beyond the left and bottom edges.
    const double diameter = canvas.fromPoints(220);
    const double beyond = canvas.fromPoints(70);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kPaleGreen);
    // 220 points across with 70 beyond the edges, the circle reaches 150 points into the page from
    // the left and from the bottom.
    painter.drawEllipse(QRectF(page.left() - beyond, page.bottom() + beyond - diameter, diameter, diameter));
    // The band at the top with its gold line, the line at the bottom.
    const double band = canvas.fromPoints(9);
    QLinearGradient gradient(page.topLeft(), page.topRight());
    gradient.setColorAt(0, kDeepGreen);
    gradient.setColorAt(0.5, kGreen);
    gradient.setColorAt(1, kDeepGreen);
    painter.fillRect(QRectF(page.left(), page.top(), page.width(), band), gradient);
    // The gold line runs from 9 to 11.5 points below the top edge, clear of the header, which
    // starts at the 34 point margin.
    painter.fillRect(QRectF(page.left(), page.top() + band, page.width(), canvas.fromPoints(2.5)), kGold);
    const double bottom = canvas.fromPoints(4);
    painter.fillRect(QRectF(page.left(), page.bottom() - bottom, page.width(), bottom), kGreen);
    painter.restore();
}

} // namespace

// runtime_error holds bytes, so the Arabic text is stored as UTF-8; message() decodes it the same
// way, and what() gives the raw UTF-8.
StatementError::StatementError(const QString &message) : std::runtime_error(message.toStdString())
{
}

QString StatementError::message() const
{
    return QString::fromStdString(what());
}

QString withoutDiacritics(const QString &text)
{
    QString plain;
    plain.reserve(text.size());
    // Works on single UTF-16 units, which is enough because both ranges lie outside the
    // surrogates: U+0628 U+064E becomes U+0628, and letters, spaces and digits pass through.
    for (const QChar c : text)
        if (!((c.unicode() >= 0x064B && c.unicode() <= 0x065F) || c.unicode() == 0x0670))
            plain += c;
    return plain;
}

QByteArray customerStatement(const StatementInput &input)
{
    const QString family = statementFamily();
    QList<FinancialMovement> sorted = input.movements;
    // Dates compare as stored text and the id settles equal dates, so the running balances do not
    // depend on the order in which the caller listed the movements.
    std::stable_sort(sorted.begin(), sorted.end(), [](const FinancialMovement &a, const FinancialMovement &b) {
        return a.date != b.date ? a.date < b.date : a.id < b.id;
    });
    QStringList codes;
    for (const FinancialMovement &m : std::as_const(sorted))
        if (!codes.contains(m.currencyCode))
            codes.append(m.currencyCode);
    QStringList sections;
    // A filter gives exactly one section, even for a currency without movements, which then prints
    // the empty notice.
    if (!input.currencyFilter.isEmpty()) {
        sections = {input.currencyFilter};
    } else {
        // The default currency leads when it has movements, and stands alone when there are none
        // at all, so there is at least one section to print. With a default of USD, movements in
        // EUR then USD give USD, EUR; movements in EUR alone give just EUR.
        if (codes.contains(input.defaultCurrency) || codes.isEmpty())
            sections.append(input.defaultCurrency);
        for (const QString &code : std::as_const(codes))
            if (code != input.defaultCurrency)
                sections.append(code);
    }
    // Without a to-date the statement runs to its last movement, which a post-dated entry puts
    // after the issue day: the heading names that day, so the totals and the heading agree.
    QDate last = input.issueDate;
    // Only currencies that will be printed can move the date. Unreadable dates are passed over
    // here because figuresFor reports them with a proper message.
    if (!input.to)
        for (const FinancialMovement &m : std::as_const(sorted))
            if (sections.contains(m.currencyCode))
                if (const QDateTime when = movementTime(m.date); when.isValid() && when.date() > last)
                    last = when.date();
    const QString until = day(input.to ? input.to->date() : last);
    const QString period = input.from
        ? QString(QStringLiteral("من ") + day(input.from->date()) + QStringLiteral(" إلى ") + until)
        : QString(QStringLiteral("كل الحركات حتى ") + until);

    const StatementBuilder builder(input, family);
    QList<Section> laid;
    // All figures are worked out before rendering starts, so an unreadable date ends the statement
    // before any PDF is written.
    for (const QString &code : std::as_const(sections))
        laid.append(builder.section(figuresFor(code, sorted, input), period));

    DocumentSetup setup;
    setup.title = QStringLiteral("كشف حساب ") + input.customer.name;
    setup.creator = QStringLiteral("فارنيلو");
    setup.marginPoints = QMarginsF(28, 34, 28, 26);
    // The callbacks hold the builder by reference, which works because renderPdf finishes with
    // them before this function returns.
    setup.header = [&builder](PageInfo page) { return builder.header(page); };
    setup.footer = [&builder](PageInfo page) { return builder.footer(page); };
    setup.background = paintPaper;
    // Only the rendering is inside the try. StatementError is itself a runtime_error, so one
    // thrown by figuresFor would otherwise be caught here and given a second, misleading prefix.
    try {
        return renderPdf(setup, laid);
    } catch (const std::runtime_error &error) {
        throw StatementError(QStringLiteral("تعذّر كتابة الكشف: ") + QString::fromUtf8(error.what()));
    }
}

} // namespace varnelo
