/*
 * Turns PDF pages into images one at a time and, separately, lays an image over white; the
 * caller's callback joins the two. Errors from the callback pass straight through and end the
 * loop.
 */
#include "documents/page_images.h"

#include <QPdfDocument>

#include <functional>
#include <stdexcept>

namespace varnelo {

QImage flattenOnWhite(const QImage &raster)
{
    QImage image = raster.convertToFormat(QImage::Format_RGBA8888); // straight, not premultiplied
    for (int y = 0; y < image.height(); ++y) {
        uchar *p = image.scanLine(y);
        for (int x = 0; x < image.width(); ++x, p += 4) {
            const int alpha = p[3];
            if (alpha == 255)
                continue;
            // With alpha 128, a channel of 100 becomes 100 × 128 / 255 = 50, plus 127, so 177. The
            // sum cannot exceed 255.
            for (int c = 0; c < 3; ++c)
                p[c] = uchar(p[c] * alpha / 255 + (255 - alpha));
            p[3] = 255;
        }
    }
    return image;
}

void rasterisePdf(const QString &pdfPath, int dpi, const std::function<void(int, const QImage &)> &page)
{
    QPdfDocument document;
    if (document.load(pdfPath) != QPdfDocument::Error::None)
        throw std::runtime_error("the PDF could not be read");
    for (int i = 0; i < document.pageCount(); ++i) {
        const QSizeF points = document.pagePointSize(i);
        // An A4 page at 300 dpi gives 2480 × 3508 pixels.
        const QSize pixels(qRound(points.width() * dpi / 72.0), qRound(points.height() * dpi / 72.0));
        const QImage raster = document.render(i, pixels);
        if (raster.isNull())
            throw std::runtime_error("a page of the PDF could not be drawn");
        page(i + 1, raster);
    }
}

} // namespace varnelo
