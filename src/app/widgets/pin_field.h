#pragma once

#include <QColor>
#include <QLineEdit>

namespace varnelo {

// A four-digit PIN field: digits 0–9 only, read left to right, never shown. Each digit typed is a
// round dot and each place still empty a ring, drawn here rather than left to the font's bullet
// (which some faces draw square, in bold at least).
class PinField : public QLineEdit {
    Q_OBJECT
public:
    static constexpr int kLength = 4;

    explicit PinField(QWidget *parent = nullptr);
    // The dots' colour; by default the parent's text colour.
    void setDotColor(const QColor &color);

    // Where each dot is drawn (for tests and the screen reader's sake of nothing else).
    QRectF dotRect(int index) const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor dotColor() const;
    QColor m_dotColor;
};

} // namespace varnelo
