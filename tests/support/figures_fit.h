#pragma once

#include "widgets/fitted_label.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QPoint>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

#include <algorithm>

namespace varnelo::test {

// Every figure shown under `root` (a visible label holding a grouped amount such as "15,000")
// whose text is wider than its box or whose box runs out of the sides of `root` (a card or list
// laid out wider than the screen): what the eye would see cut. Empty when all fit. Texts that merely hold a date or a
// count are not figures.
inline QStringList cutFigures(QWidget *root)
{
    static const QRegularExpression figure(QStringLiteral("\\d,\\d\\d\\d"));
    QStringList cut;
    for (QLabel *label : root->findChildren<QLabel *>()) {
        if (!label->isVisibleTo(root) || !label->text().contains(figure) || label->wordWrap())
            continue;
        const auto *fitted = qobject_cast<FittedLabel *>(label);
        const QFont font = fitted ? fitted->fittedFont() : label->font();
        // Shrunk to a smudge counts as cut: a figure is drawn at 9 px at the least (or its own size).
        constexpr int kSmallestReadablePixels = 9;
        const QFontInfo drawn(font), natural(label->font());
        if (drawn.pixelSize() < std::min(natural.pixelSize(), kSmallestReadablePixels))
            cut.append(QStringLiteral("%1 (drawn at %2 of %3 px)")
                           .arg(label->text())
                           .arg(drawn.pixelSize())
                           .arg(natural.pixelSize()));
        const double advance = QFontMetricsF(font).horizontalAdvance(label->text());
        const int left = label->mapTo(root, QPoint(0, 0)).x();
        const bool inside = left >= 0 && left + label->width() <= root->width();
        if (advance > label->contentsRect().width() + 0.5 || !inside)
            cut.append(QStringLiteral("%1 (%2 px in %3 px)")
                           .arg(label->text())
                           .arg(advance, 0, 'f', 1)
                           .arg(label->contentsRect().width()));
    }
    return cut;
}

} // namespace varnelo::test
