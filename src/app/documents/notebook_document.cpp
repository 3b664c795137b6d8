/*
 * Draws a notebook's ledger rows over template artwork and returns the finished PDF as bytes in
 * memory. The entry function loads fonts, artwork and logo, sets up the PDF writer, then runs one
 * of two layouts, fixed pages or flowing rows, and ends the painter. Both layouts start a page,
 * paint the background, cover its placeholders in white and put text on top, so the order of
 * drawing decides what stays visible. Positions are given in points and turned into device units
 * in one place. A font, artwork or writing failure is thrown as FileError.
 */
#include "documents/notebook_document.h"

#include "documents/bundled_fonts.h"
#include "documents/notebook_geometry.h"
#include "models/app_error.h"
#include "models/store_site_word.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QSvgRenderer>

#include <algorithm>
#include <cmath>

namespace varnelo {

using namespace notebook_geometry;

namespace {

// Dots per inch of the PDF's coordinate system. One point becomes 1200 / 72 = 16.67 device units,
// so the 595.28 points of page width span about 9921 units.
constexpr int kResolution = 1200;
constexpr int kFirstPageRows = 20;
const QColor kPlate(0x23, 0x1F, 0x20);

struct Fonts {
    QString cairo; // every text but one, always bold
    QString naskh; // the store description
};

// Runs before any drawing, so a font family that comes back empty stops the print instead of
// letting Qt substitute another typeface with different widths.
Fonts loadFonts()
{
    Fonts fonts{bundledFontFamily({QStringLiteral(":/fonts/Cairo-Bold.ttf")}),
        bundledFontFamily({QStringLiteral(":/fonts/NotoNaskhArabic-Bold.ttf")})};
    if (fonts.cairo.isEmpty() || fonts.naskh.isEmpty())
        throw FileError(QStringLiteral("تعذر تحميل خطوط الطباعة."));
    return fonts;
}

// One line of text placed in a box: never wrapped, shrunk uniformly when it would not fit.
struct TextBox {
    QRectF box; // points
    double points = 13.2;
    Qt::Alignment align = Qt::AlignHCenter;
    bool rightToLeft = true;
    // Points taken off the box's sides before the text is measured, so they reduce the width it
    // may fill as well as moving it.
    double insetLeft = 0, insetRight = 0;
    QColor color = Qt::black;
    QString family;
};

// Draws on the page in points; the writer's device units are hidden here.
class Page {
public:
    // The scale is read from the writer once, here, so the writer's resolution has to be set
    // before a Page is built on it.
    explicit Page(QPdfWriter &writer) : m_painter(&writer), m_unit(writer.resolution() / 72.0)
    {
        m_painter.setRenderHint(QPainter::Antialiasing);
        m_painter.setRenderHint(QPainter::SmoothPixmapTransform);
    }
    bool isActive() const { return m_painter.isActive(); }
    QPainter &painter() { return m_painter; }
    QRectF device(const QRectF &points) const
    {
        return {points.x() * m_unit, points.y() * m_unit, points.width() * m_unit, points.height() * m_unit};
    }

    void fill(const QRectF &points, const QColor &color) { m_painter.fillRect(device(points), color); }

    void roundedPlate(const QRectF &points, double radius, const QColor &color)
    {
        QPainterPath path;
        path.addRoundedRect(device(points), radius * m_unit, radius * m_unit);
        m_painter.fillPath(path, color);
    }

    // Blank content draws nothing, which is how empty cells stay empty. The font is reduced by
    // width alone; the caller picks a size that suits the height of the box.
    void text(const QString &content, const TextBox &style)
    {
        const QString line = content.trimmed();
        if (line.isEmpty())
            return;
        QFont font(style.family);
        font.setBold(true);
        font.setPointSizeF(style.points);
        QRectF inner = device(style.box.adjusted(style.insetLeft, 0, -style.insetRight, 0));
        // Measuring against the painter's device gives the width in the same units as the inner
        // box. A text that needs 200 points at size 26.4 in a box with 150 free is drawn at 26.4 ×
        // 150 / 200 = 19.8.
        const double natural = QFontMetricsF(font, m_painter.device()).horizontalAdvance(line);
        if (natural > inner.width() && natural > 0)
            font.setPointSizeF(style.points * inner.width() / natural);
        m_painter.setFont(font);
        m_painter.setPen(style.color);
        // The direction orders the characters only. AlignAbsolute keeps AlignRight at the physical
        // right; without it Qt would mirror left and right for right-to-left text.
        m_painter.setLayoutDirection(style.rightToLeft ? Qt::RightToLeft : Qt::LeftToRight);
        m_painter.drawText(inner, int(style.align | Qt::AlignVCenter | Qt::AlignAbsolute) | Qt::TextSingleLine, line);
    }

    void image(const QImage &picture, const QRectF &points) { m_painter.drawImage(device(points), picture); }

    // A picture covering a circle, cut to it.
    void roundImage(const QImage &picture, const QRectF &points)
    {
        const QRectF target = device(points);
        QPainterPath circle;
        circle.addEllipse(target);
        // The picture keeps its proportions and fills the circle's box on both sides: 200 × 100
        // pixels over a box of 58 × 58 points becomes 116 × 58, and centring lets 29 points fall
        // outside at the left and right.
        const QSizeF covering = QSizeF(picture.size()).scaled(target.size(), Qt::KeepAspectRatioByExpanding);
        QRectF placed(QPointF(), covering);
        placed.moveCenter(target.center());
        // Save and restore confine the clip to this picture; otherwise everything drawn later on
        // the page would be cut to the circle as well.
        m_painter.save();
        m_painter.setClipPath(circle);
        m_painter.drawImage(placed, picture);
        m_painter.restore();
    }

    void svg(const QByteArray &document, const QRectF &points)
    {
        QSvgRenderer renderer(document);
        renderer.render(&m_painter, device(points));
    }

private:
    QPainter m_painter;
    double m_unit;
};

// QString::number ignores the user's locale, so the decimal separator is the point that SVG
// requires.
QString number(double value)
{
    return QString::number(value, 'f', 2);
}

// The grid of the continuous first page: a rounded frame, the title rule, the column rules and a
// rule under every row but the last (under the last too when the total follows).
QByteArray firstPageGrid(int rows, double pitch, bool withTotal, double height)
{
    // Coordinates here start at the grid's own corner, not the page's. The caller renders into a
    // rectangle of the same width and height, so one SVG unit is one point.
    QString svg
        = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 %2\">")
              .arg(number(kGridWidth), number(height));
    svg += QStringLiteral("<rect x=\"1\" y=\"1\" width=\"561.4\" height=\"%1\" rx=\"22.26\" fill=\"#ffffff\" "
                          "stroke=\"#231f20\" stroke-width=\"2\"/>")
               .arg(number(height - 2));
    svg += QStringLiteral(
        "<line x1=\"0\" y1=\"43.19\" x2=\"%1\" y2=\"43.19\" stroke=\"#231f20\" stroke-width=\"1.5\"/>")
               .arg(number(kGridWidth));
    // The title row's 43.19 plus kGridTop (95.71) gives 138.9, which is kFirstRowTop, so the rules
    // meet the cells that rowCells fills. The column rules are likewise kColumnRules less
    // kGridLeft, for example 414.95 − 15.94 = 399.01, and they stop above the total row.
    const double bottom = 43.19 + rows * pitch;
    for (const double x : {399.01, 281.72, 165.3})
        svg += QStringLiteral("<line x1=\"%1\" y1=\"0\" x2=\"%1\" y2=\"%2\" stroke=\"#231f20\" stroke-width=\"1.5\"/>")
                   .arg(number(x), number(bottom));
    // With 20 rows this draws rules 1 to 19, the frame closing the last row; with a total it also
    // draws rule 20, which parts the rows from the total.
    for (int k = 1; k < rows + (withTotal ? 1 : 0); ++k)
        svg += QStringLiteral("<line x1=\"0\" y1=\"%1\" x2=\"%2\" y2=\"%1\" stroke=\"#231f20\" stroke-width=\"1.2\"/>")
                   .arg(number(43.19 + k * pitch), number(kGridWidth));
    svg += QStringLiteral("</svg>");
    return svg.toUtf8();
}

constexpr double kContinuationPitch = 35.2;
constexpr double kContinuationTop = 16;

QByteArray continuationGrid(int rows, bool withTotal, double height)
{
    // The viewBox begins at the grid's place on the page, so unlike firstPageGrid this drawing can
    // use page coordinates directly. There is no title row: the first ledger row starts at the top
    // edge.
    QString svg = QStringLiteral(
        "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" height=\"%2\" viewBox=\"%3 %4 %1 %2\">")
                      .arg(number(kGridWidth), number(height), number(kGridLeft), number(kContinuationTop));
    svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"22\" fill=\"#ffffff\" "
                          "stroke=\"#231f20\" stroke-width=\"2.2\"/>")
               .arg(number(kGridLeft), number(kContinuationTop), number(kGridWidth), number(height));
    const double bottom = kContinuationTop + rows * kContinuationPitch;
    for (const double x : kColumnRules)
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%1\" y2=\"%3\" stroke=\"#231f20\" stroke-width=\"1.5\"/>")
                   .arg(number(x), number(kContinuationTop), number(bottom));
    for (int k = 1; k < rows + (withTotal ? 1 : 0); ++k)
        svg += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\" stroke=\"#231f20\" stroke-width=\"1.2\"/>")
                   .arg(number(kGridLeft), number(kContinuationTop + k * kContinuationPitch),
                       number(kGridLeft + kGridWidth));
    svg += QStringLiteral("</svg>");
    return svg.toUtf8();
}

// Lays out one document on one painter. The input, fonts and images are held by reference and must
// outlive it. Call paged() or continuous() once, then finish().
class NotebookWriter {
public:
    NotebookWriter(const NotebookPrintInput &input, QPdfWriter &writer, const Fonts &fonts, const QImage &artwork,
        const QImage &logo)
        : m_input(input), m_writer(writer), m_page(writer), m_fonts(fonts), m_artwork(artwork), m_logo(logo)
    {
        if (!m_page.isActive())
            throw FileError(QStringLiteral("تعذر بدء كتابة ملف PDF."));
    }

    // Prints each requested page on the full template, even when it has no entries. Two entries
    // with the same page and row share one slot, and the later one in the input wins.
    void paged()
    {
        // Rows by page, then by row index; indexes from 22 on have no slot.
        QMap<int, QMap<int, const LedgerEntry *>> byPage;
        // The map keeps pointers into the input's own list, which stays unchanged while printing,
        // so no entry is copied.
        for (const LedgerEntry &entry : m_input.entries)
            if (entry.rowIndex >= 0 && entry.rowIndex < kTemplateRows)
                byPage[entry.pageNumber][entry.rowIndex] = &entry;
        const QList<int> pages = m_input.pageNumbers.isEmpty() ? QList<int>{1} : m_input.pageNumbers;
        for (const int number : pages) {
            newPage();
            // The grand total replaces the page's own total only on the page whose number equals
            // the notebook's page count; if that page is not among those requested, no grand total
            // is printed.
            const bool grand = m_input.showGrandTotal && number == m_input.notebook.pageCount;
            templatePage();
            // Hides the label in the artwork's total row; it has to come after the template and
            // before the new label.
            m_page.fill(QRectF(401, 792, 162, 31), Qt::white);
            printDate();
            const auto rows = byPage.value(number);
            for (auto it = rows.cbegin(); it != rows.cend(); ++it)
                rowCells(*it.value(), kFirstRowTop + it.key() * kTemplatePitch, kTemplatePitch, 13.2);
            m_page.text(grand ? QStringLiteral("المجموع الكلي:") : QStringLiteral("مجموع الصفحة:"),
                label(QRectF(402, 789, 160, 31), 13.2, 1));
            m_page.text(printedTotal(grand ? m_input.grandTotal : m_input.pageTotals.value(number, 0)),
                centred(QRectF(25, 789, 153, 31), 14, 1, false));
        }
    }

    // Ignores pageNumbers and pageTotals. With no rows left it still prints the first page with
    // its title row, and the grand total if asked for.
    void continuous()
    {
        QList<LedgerEntry> rows;
        for (const LedgerEntry &entry : m_input.entries)
            if (!entry.isEmpty())
                rows.append(entry);
        // Rows follow page, then row index; the stable sort leaves entries with equal positions in
        // their input order.
        std::stable_sort(rows.begin(), rows.end(), [](const LedgerEntry &a, const LedgerEntry &b) {
            return std::pair(a.pageNumber, a.rowIndex) < std::pair(b.pageNumber, b.rowIndex);
        });
        const QList<LedgerEntry> first = rows.mid(0, kFirstPageRows);
        QList<QList<LedgerEntry>> continuation;
        // Fifty rows split into 20, 22 and 8. Exactly 20 rows leave this list empty, and the total
        // then belongs on the first page.
        for (qsizetype at = kFirstPageRows; at < rows.size(); at += kTemplateRows)
            continuation.append(rows.mid(at, kTemplateRows));
        const bool total = m_input.showGrandTotal;

        // The first page: the artwork's identity, its grid covered by a grid sized to the rows.
        newPage();
        const bool totalHere = total && continuation.isEmpty();
        // The tighter pitch makes room for the 40.8-point total row. Twenty rows at 34.35 plus
        // title and total would end at 95.71 + 770.99 = 866.7, below the page's 841.89; at 32.25
        // they end at 824.7.
        const double pitch = totalHere ? 32.25 : 34.35;
        const double height = 43.19 + first.size() * pitch + (totalHere ? 40.8 : 0);
        templatePage();
        printDate();
        // Wipes the template's own grid with a margin of 2 points around it, so no old rule shows
        // beside or below a grid that has fewer rows. It must precede the new grid.
        m_page.fill(QRectF(13.94, 93.71, 567.4, 735.78), Qt::white);
        m_page.svg(firstPageGrid(int(first.size()), pitch, totalHere, height),
            QRectF(kGridLeft, kGridTop, kGridWidth, height));
        const double titleX[] = {415, 298, 182, 20};
        const double titleWidth[] = {160, 114, 112, 158};
        const char16_t *titles[] = {u"الصنف", u"العدد", u"السعر", u"المجموع"};
        for (int i = 0; i < 4; ++i)
            m_page.text(QString::fromUtf16(titles[i]), centred(QRectF(titleX[i], 97.71, titleWidth[i], 39.19), 18, 0));
        for (qsizetype i = 0; i < first.size(); ++i)
            rowCells(first[i], kFirstRowTop + i * pitch, pitch, 26.4);
        if (totalHere)
            grandTotalRow(kGridTop + height - 40.8, 40.8);

        // A full group with the total ends at 16 + 22 × 35.2 + 30 = 820.4 points, still on the
        // page. These pages carry no artwork, header or titles, and only the last one can hold the
        // total.
        for (qsizetype p = 0; p < continuation.size(); ++p) {
            const QList<LedgerEntry> &group = continuation[p];
            const bool last = p == continuation.size() - 1;
            const bool withTotal = total && last;
            const double groupHeight = group.size() * kContinuationPitch + (withTotal ? 30 : 0);
            newPage();
            m_page.svg(continuationGrid(int(group.size()), withTotal, groupHeight),
                QRectF(kGridLeft, kContinuationTop, kGridWidth, groupHeight));
            for (qsizetype i = 0; i < group.size(); ++i)
                rowCells(group[i], kContinuationTop + i * kContinuationPitch, kContinuationPitch, 26.4);
            if (withTotal)
                grandTotalRow(kContinuationTop + groupHeight - 30, 30);
        }
    }

    void finish()
    {
        // Ending the painter explicitly completes the document and reports failure; left to the
        // destructor, a failure would pass unnoticed.
        if (!m_page.painter().end())
            throw FileError(QStringLiteral("تعذرت كتابة ملف PDF."));
    }

private:
    TextBox centred(const QRectF &box, double points, double inset, bool rightToLeft = true) const
    {
        return TextBox{box, points, Qt::AlignHCenter, rightToLeft, inset, inset, Qt::black, m_fonts.cairo};
    }
    TextBox label(const QRectF &box, double points, double inset) const
    {
        return TextBox{box, points, Qt::AlignRight, true, inset, inset, Qt::black, m_fonts.cairo};
    }

    static QString printedTotal(MinorUnits total) { return formatMinorNumber(total); }

    void newPage()
    {
        // The writer already has its first page when painting starts, so the first call only
        // counts. Asking for a page then would leave a blank sheet in front.
        if (m_pages++ > 0 && !m_writer.newPage())
            throw FileError(QStringLiteral("تعذرت إضافة صفحة إلى ملف PDF."));
    }

    // The artwork with the store's identity, the plates and the notebook's name.
    void templatePage()
    {
        m_page.image(m_artwork, QRectF(0, 0, kPageWidth, kPageHeight));
        storeHeader();
        m_page.roundedPlate(kDatePlate, 15, kPlate);
        m_page.roundedPlate(kNamePlate, 15, kPlate);
        TextBox name = centred(QRectF(305.8, 47, 168, 31), 11.5, 5);
        name.color = Qt::white;
        // The label and the title are one line, a space (about 3 pt at this size) between them.
        m_page.text(QStringLiteral("الاسم: ") + m_input.notebook.title.trimmed(), name);
    }

    void printDate()
    {
        TextBox date = centred(QRectF(121.7, 47, 168, 31), 10.5, 0);
        date.color = Qt::white;
        m_page.text(QStringLiteral("تاريخ الطباعة: ") + m_input.printDate.toString(QStringLiteral("yyyy/MM/dd")), date);
    }

    void storeHeader()
    {
        // The white patches go first, as they would otherwise erase the store's data. Without a
        // logo its patch simply stays white.
        m_page.fill(QRectF(32, 22, 68, 58), Qt::white);
        m_page.fill(QRectF(484, 26.5, 67.5, 45), Qt::white);
        TextBox site = label(QRectF(484, 29, 67.5, 20), 13.2, 0);
        site.insetRight = 3 + 2.5; // room after the text so that no glyph's ink is cut
        site.insetLeft = 4;
        m_page.text(singleStoreSiteWord(m_input.storeCountry), site);
        TextBox phone = label(QRectF(484, 52, 67.5, 20), 13.2, 0);
        // Left-to-right keeps a leading plus sign in front of the digits, while the number still
        // sits at the right edge of its box.
        phone.rightToLeft = false;
        m_page.text(m_input.storePhone, phone);
        m_page.fill(QRectF(113.5, 18.5, 363, 27.5), Qt::white);
        TextBox description = centred(QRectF(121.7, 18.5, 352.1, 27.5), 26, 0);
        description.family = m_fonts.naskh;
        m_page.text(m_input.storeDescription, description);
        if (!m_logo.isNull())
            m_page.roundImage(m_logo, QRectF(34, 22, 58, 58));
    }

    // Numbers are set left to right, the item name right to left. A zero price or total comes back
    // from printedAmount as an empty string, and its cell stays blank.
    void rowCells(const LedgerEntry &entry, double top, double height, double points)
    {
        const auto box = [&](const Column &column) { return QRectF(column.x, top, column.width, height); };
        TextBox item = label(box(kItemColumn), points, 5);
        m_page.text(entry.itemName, item);
        m_page.text(quantityText(entry.quantity), centred(box(kQuantityColumn), points, 0, false));
        m_page.text(printedAmount(entry.unitPriceMinor), centred(box(kPriceColumn), points, 0, false));
        m_page.text(printedAmount(entry.totalMinor()), centred(box(kTotalColumn), points, 0, false));
    }

    void grandTotalRow(double top, double height)
    {
        m_page.text(QStringLiteral("المجموع الكلي:"), label(QRectF(402, top, 160, height), 17, 0));
        m_page.text(printedTotal(m_input.grandTotal), centred(QRectF(25, top, 153, height), 19, 0, false));
    }

    const NotebookPrintInput &m_input;
    QPdfWriter &m_writer;
    Page m_page;
    const Fonts &m_fonts;
    const QImage &m_artwork;
    const QImage &m_logo;
    int m_pages = 0;
};

} // namespace

QString printedAmount(MinorUnits minor)
{
    return minor == 0 ? QString() : formatMinorNumber(minor);
}

QByteArray buildNotebookPdf(const NotebookPrintInput &input)
{
    const Fonts fonts = loadFonts();
    const QImage artwork(QStringLiteral(":/branding/notebook_print_background.png"));
    if (artwork.isNull())
        throw FileError(QStringLiteral("تعذر تحميل قالب طباعة الدفتر."));
    // Bytes that cannot be decoded give a null image, the same as no logo at all, so a bad logo
    // does not stop the print.
    const QImage logo = input.storeLogo ? QImage::fromData(*input.storeLogo) : QImage();

    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block destroys the painter before the writer, and both before the bytes are
        // returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(kResolution);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // Without margins the painter's origin is the corner of the sheet, which the point
        // coordinates rely on.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setCreator(QStringLiteral("فارنيلو"));
        NotebookWriter pages(input, writer, fonts, artwork, logo);
        if (input.continuous)
            pages.continuous();
        else
            pages.paged();
        pages.finish();
    }
    return bytes;
}

} // namespace varnelo
