#pragma once

#include <QLabel>

namespace varnelo {

// A one-line label for a name or a description beside a figure: where its box is narrower than the
// text it shows the text cut at the end of the sentence with "…", and it lets the layout give it
// less than its text's width, so that the figure beside it keeps its room.
class ElidedLabel : public QLabel {
    Q_OBJECT
public:
    explicit ElidedLabel(const QString &text = {}, QWidget *parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace varnelo
