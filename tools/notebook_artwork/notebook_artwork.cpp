// Draws the printed notebook's artwork, assets/branding/notebook_print_background.png: an A4 page
// at 300 dpi in the program's green-and-paper style with the store's spots, the title row, the 22
// ruled rows and the total band where the printed text goes (documents/notebook_geometry.h).
//
// Usage: varnelo-notebook-artwork FONTS_DIR OUT.png

#include "documents/notebook_geometry.h"

#include <QFontDatabase>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTextStream>

#include <cstdio>

namespace {

using namespace varnelo::notebook_geometry;

constexpr int kWidthPx = 2480; // A4 at 300 dpi
constexpr int kHeightPx = 3508;
constexpr int kDotsPerMetre = 11811;

const QColor kPaper(0xFB, 0xF9, 0xF3);
const QColor kGreen(0x2E, 0x7D, 0x32);
const QColor kSoftGreen(0xE6, 0xF0, 0xE6);
const QColor kRowTint(0xF4, 0xF8, 0xF2);
const QColor kInk(0x23, 0x1F, 0x20);
const QColor kRuleGreen(0x8F, 0xAE, 0x91);
constexpr QRectF kHeaderCard{24, 14, 547, 74};

double gridBottom()
{
    return kFirstRowTop + kTemplateRows * kTemplatePitch;
}

void centredText(QPainter &painter, const QRectF &box, const QString &text, const QFont &font, const QColor &color)
{
    painter.setFont(font);
    painter.setPen(color);
    painter.drawText(box, Qt::AlignCenter, text);
}

void drawSpots(QPainter &painter)
{
    // A white card under the store's spots: the white the print lays over them blends in.
    painter.setPen(QPen(QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 70), 0.8));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(kHeaderCard, 14, 14);
    painter.setPen(QPen(kGreen, 1));
    painter.setBrush(kSoftGreen);
    const QPointF centre = kLogoSpot.center();
    // Drawn inside the spots so that the white laid over them hides the outlines too.
    painter.drawEllipse(centre, 28, 28);
    painter.drawRoundedRect(kContactSpot.adjusted(1, 1, -1, -1), 8, 8);
    painter.drawRoundedRect(kTitleBand.adjusted(1, 1, -1, -1), 12, 12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 60));
    painter.drawRoundedRect(kDatePlate, 15, 15);
    painter.drawRoundedRect(kNamePlate, 15, 15);
}

void drawGrid(QPainter &painter, const QString &family)
{
    const QRectF grid(kGridLeft, kGridTop, kGridWidth, gridBottom() - kGridTop);
    QPainterPath outline;
    outline.addRoundedRect(grid, 22, 22);
    painter.fillPath(outline, Qt::white);

    painter.save();
    painter.setClipPath(outline);
    painter.fillRect(QRectF(grid.left(), grid.top(), grid.width(), kFirstRowTop - kGridTop), kGreen);
    for (int row = 1; row < kTemplateRows; row += 2)
        painter.fillRect(
            QRectF(grid.left(), kFirstRowTop + row * kTemplatePitch, grid.width(), kTemplatePitch), kRowTint);
    painter.restore();

    QFont titles(family);
    titles.setBold(true);
    titles.setPointSizeF(18);
    const double titleHeight = kFirstRowTop - kGridTop;
    const Column columns[] = {kItemColumn, kQuantityColumn, kPriceColumn, kTotalColumn};
    const char16_t *names[] = {u"الصنف", u"العدد", u"السعر", u"المجموع"};
    for (int i = 0; i < 4; ++i)
        centredText(painter, QRectF(columns[i].x, kGridTop, columns[i].width, titleHeight),
            QString::fromUtf16(names[i]), titles, Qt::white);

    painter.setPen(QPen(kRuleGreen, 1.0));
    for (int k = 1; k < kTemplateRows; ++k) {
        const double y = kFirstRowTop + k * kTemplatePitch;
        painter.drawLine(QPointF(grid.left(), y), QPointF(grid.right(), y));
    }
    painter.setPen(QPen(kInk, 1.5));
    for (const double x : kColumnRules)
        painter.drawLine(QPointF(x, grid.top()), QPointF(x, grid.bottom()));
    painter.drawLine(QPointF(grid.left(), kFirstRowTop), QPointF(grid.right(), kFirstRowTop));
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(kInk, 2));
    painter.drawPath(outline);
}

void drawTotalBand(QPainter &painter, const QString &family)
{
    // White, and tall enough to hold the white box the print lays over its label.
    const QRectF band(kGridLeft, kTotalBand.top() - 0.5, kGridWidth, kTotalLabelSpot.bottom() + 2.5 - kTotalBand.top());
    painter.setPen(QPen(kGreen, 1.2));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(band, 15, 15);
    painter.drawLine(QPointF(kColumnRules[2], band.top()), QPointF(kColumnRules[2], band.bottom()));
    QFont label(family);
    label.setBold(true);
    label.setPointSizeF(13.2);
    centredText(painter, kTotalLabelSpot, QStringLiteral("المجموع:"), label, kGreen);
}

void drawFrameAndMark(QPainter &painter, const QString &family)
{
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(kGreen.red(), kGreen.green(), kGreen.blue(), 90), 1));
    painter.drawRoundedRect(QRectF(7, 7, kPageWidth - 14, kPageHeight - 14), 18, 18);
    QFont mark(family);
    mark.setBold(true);
    mark.setPointSizeF(8);
    centredText(painter, QRectF(0, 828, kPageWidth, 10), QStringLiteral("فارنيلو"), mark, kGreen);
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = app.arguments();
    if (args.size() != 3) {
        err << "usage: varnelo-notebook-artwork FONTS_DIR OUT.png\n";
        return 2;
    }
    const int id = QFontDatabase::addApplicationFont(args[1] + QStringLiteral("/Cairo-Bold.ttf"));
    const QStringList families = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        err << "Cairo-Bold.ttf not found in " << args[1] << "\n";
        return 1;
    }

    QImage image(kWidthPx, kHeightPx, QImage::Format_RGB32);
    // While drawing, one point of type is one unit of the scaled painter (72 dpi); the file then
    // says 300 dpi.
    constexpr int kPointsPerMetre = 2835;
    image.setDotsPerMeterX(kPointsPerMetre);
    image.setDotsPerMeterY(kPointsPerMetre);
    image.fill(kPaper);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setLayoutDirection(Qt::RightToLeft);
    // Points onto pixels: the picture is stretched over the whole page when printed.
    painter.scale(kWidthPx / kPageWidth, kHeightPx / kPageHeight);
    drawFrameAndMark(painter, families.first());
    drawSpots(painter);
    drawGrid(painter, families.first());
    drawTotalBand(painter, families.first());
    painter.end();
    image.setDotsPerMeterX(kDotsPerMetre);
    image.setDotsPerMeterY(kDotsPerMetre);

    if (!image.save(args[2], "PNG", 0)) {
        err << "could not write " << args[2] << "\n";
        return 1;
    }
    return 0;
}
