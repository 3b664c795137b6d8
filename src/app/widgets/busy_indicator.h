#pragma once

#include <QColor>
#include <QVariantAnimation>
#include <QWidget>

namespace varnelo {

// A circular progress indicator for work of unknown length: an arc of `color` turning over a faint
// ring of the same colour. It turns only while shown; with reduced motion it stands still.
class BusyIndicator : public QWidget {
    Q_OBJECT
public:
    explicit BusyIndicator(int diameter = 36, QWidget *parent = nullptr);
    void setColor(const QColor &color);
    QColor color() const { return m_color; }
    bool turning() const { return m_turn.state() == QAbstractAnimation::Running; }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    QColor m_color;
    QVariantAnimation m_turn;
};

} // namespace varnelo
