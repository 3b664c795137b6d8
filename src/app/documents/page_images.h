#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

#include <functional>

namespace varnelo {

// A raster composed over white: each colour channel becomes channel × alpha ÷ 255 (cut to an
// integer) + 255 − alpha, and every pixel is opaque. Same width and height.
QImage flattenOnWhite(const QImage &raster);

// The pages of a PDF as rasters at `dpi`, one after another, handed to `page` (so that a long
// document is never held whole in memory). Throws std::runtime_error when the PDF does not load
// or `page` throws.
void rasterisePdf(const QString &pdfPath, int dpi, const std::function<void(int number, const QImage &)> &page);

} // namespace varnelo
