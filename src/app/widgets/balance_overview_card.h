#pragma once

#include "models/records.h"

#include <QVariantAnimation>
#include <QWidget>

class QLabel;
class QToolButton;

namespace varnelo {

struct Theme;

// The net position in one currency over all customers, on the primary colour: the net in large
// type, what customers owe us ("لنا") and what we owe them ("علينا"), an eye that masks every
// amount, and a capsule that moves to the next currency's card.
class BalanceOverviewCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCompactBelow = 175;
    static constexpr int kLoopMs = 5000;
    static inline const QString kMask = QStringLiteral("••••••");

    explicit BalanceOverviewCard(QWidget *parent = nullptr);
    // The cards' balances in pager order and the card in view.
    void setCards(const QList<CustomerBalance> &cards, int page);
    void setHidden(bool hidden);
    void applyTheme(const Theme &theme);
    // Runs the sweeping light and drifting rings only while it is in view and animations are allowed.
    void setAnimated(bool on);

    QString netText() const;
    QString currencyButtonText() const;
    bool currencyButtonEnabled() const;
    QString receivableText() const;
    QString payableText() const;

Q_SIGNALS:
    void hiddenToggled();
    void nextCardRequested();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refreshTexts();
    void fitNet();

    QList<CustomerBalance> m_cards;
    int m_page = 0;
    bool m_hidden = false;
    double m_phase = 0;
    QColor m_fill, m_ink;
    QVariantAnimation m_loop;
    QLabel *m_title, *m_net, *m_receivable, *m_payable, *m_receivableLabel, *m_payableLabel;
    QToolButton *m_eye, *m_currency;
};

} // namespace varnelo
