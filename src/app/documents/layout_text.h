#pragma once

#include "documents/layout_blocks.h"

#include <QColor>
#include <QString>

namespace varnelo::documents {

struct TextStyle {
    QString family;
    double points = 12;
    bool bold = false;
    QColor color = Qt::black;
    Align align = Align::Start;
};

// A paragraph, wrapped to its width. Phone-like runs inside it are laid out left to right
// (leftToRightRuns).
BlockPtr text(QString content, TextStyle style);

// The text with every phone-like run ("+249 912 555 010", "0912-345-678") embedded left to right:
// under a right-to-left base direction the bidirectional algorithm orders digit groups separated
// by spaces from the right, so a phone would print as "010 555 912 249+".
QString leftToRightRuns(const QString &text);

} // namespace varnelo::documents
