#pragma once

#include <QCoroTask>
#include <QRect>
#include <QWidget>

namespace varnelo {

// Dims the whole window except a ringed circle around the link button and explains the button in
// a card beside it. Any tap closes it ("فهمت" too).
class LinkSpotlight : public QWidget {
    Q_OBJECT
public:
    static constexpr int kFadeMs = 320;
    static constexpr int kCardMaxWidth = 300;
    static constexpr int kHoleMargin = 14;

    LinkSpotlight(QWidget *window, QRect button);
    QRectF hole() const;
    QRect cardGeometry() const;
    void close();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    QRect m_button;
    QWidget *m_card;
};

// Shows the spotlight over `window` around `button` (window coordinates); finishes when it closes.
QCoro::Task<> showLinkSpotlight(QWidget *window, QRect button);

} // namespace varnelo
