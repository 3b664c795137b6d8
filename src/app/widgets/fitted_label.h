#pragma once

#include <QLabel>

namespace varnelo {

// A one-line label for a figure that must never be cut ("15,000 ج.س"): when its box is narrower
// than the text, the text is drawn in a smaller size of the same font, as small as it has to be,
// instead of being clipped; its layout may give it as little as 60 % of its text's width, a
// size still read at a glance.
class FittedLabel : public QLabel {
    Q_OBJECT
public:
    explicit FittedLabel(const QString &text = {}, QWidget *parent = nullptr);

    // The font the text is drawn in at the label's present width.
    QFont fittedFont() const;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace varnelo
