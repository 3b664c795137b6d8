#pragma once

#include <QAbstractButton>
#include <QCoroTask>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>

namespace varnelo {

enum class LedgerLinkStatus { Unlinked, Linked, Broken };

// The small pill beside a notebook total that posts the total to a customer's account: gold
// (add a link), green (linked, follows the notebook by itself) or red (broken). Unlinked, it may
// introduce itself once: it widens to say "ربط بحساب العميل", glows and sweeps for 2.4 s, and may
// ask for the spotlight around it.
class LedgerLinkButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int kHeight = 28;
    static constexpr int kMinWidth = 30;
    static constexpr int kIntroDelayMs = 650;
    static constexpr int kExpandMs = 420;
    static constexpr int kPulseMs = 900;
    static constexpr int kSweepMs = 1250;
    static constexpr int kIntroMs = 2400;
    static const QColor kGold;
    static const QColor kGreen;
    static inline const QString kIntroText = QStringLiteral("ربط بحساب العميل");

    explicit LedgerLinkButton(QWidget *parent = nullptr);

    void setStatus(LedgerLinkStatus status);
    LedgerLinkStatus status() const { return m_status; }
    void setDark(bool dark);
    // Asked once after the first frame: true lets this button play the introduction.
    std::function<bool()> claimIntroduction;
    // Asked when the introduction starts: true (later) shows the spotlight around the button.
    std::function<QCoro::Task<bool>()> claimSpotlight;

    // The claims were just given (a total above 0 appeared): introduce now if it never was.
    void offerIntroduction();
    bool expanded() const { return m_expanded; }
    void stopIntroduction(bool animated = true);
    QSize sizeHint() const override;
    static QString tooltipFor(LedgerLinkStatus status);

Q_SIGNALS:
    void expandedChanged(bool expanded);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void maybeIntroduce();
    QCoro::Task<> startIntroduction();
    bool fullyInsideWindow() const;
    // Whether a text field of this window (a notebook cell) has the keyboard focus.
    bool typingInWindow() const;
    QColor color() const;

    LedgerLinkStatus m_status = LedgerLinkStatus::Unlinked;
    bool m_dark = false;
    bool m_introAsked = false;
    bool m_expanded = false;
    double m_expand = 0, m_pulse = 0, m_sweep = 0;
    QTimer m_introDelay, m_introEnd;
    QVariantAnimation m_expandAnimation, m_pulseAnimation, m_sweepAnimation;
};

} // namespace varnelo
