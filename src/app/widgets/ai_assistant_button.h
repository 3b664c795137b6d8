#pragma once

#include <QAbstractButton>

class QVariantAnimation;

namespace varnelo {

// The assistant's colours: the primary blended towards amber.
QColor assistantAmberBlend(const QColor &primary, double amount);

// The round assistant button of the home shell (62 in the bottom bar's notch, 54 in the rail): a
// gradient from the primary colour to the primary blended 55 % towards amber, a slowly breathing
// glow (still when the system asks for fewer animations) and the assistant's icon in white.
class AiAssistantButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kBreathMs = 2600;
    static constexpr int kGlow = 7; // room for the glow around the circle

    explicit AiAssistantButton(int size, QWidget *parent = nullptr);
    void setPrimary(const QColor &primary);
    int diameter() const { return m_size; }
    bool breathing() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_size;
    QColor m_primary;
    QVariantAnimation *m_breath;
};

// The small assistant button of a notebook's or a customer's title bar: a 38 px circle with a light
// gradient of the primary colour and amber, an amber outline and the icon in the primary colour.
class AiAppBarButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kSize = 38;
    static constexpr int kIconSize = 21;

    explicit AiAppBarButton(QWidget *parent = nullptr);
    void setPrimary(const QColor &primary);
    QSize sizeHint() const override { return {kSize, kSize}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_primary;
};

} // namespace varnelo
