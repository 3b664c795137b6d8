#pragma once

#include "ui/theme.h"
#include "widgets/ledger_link_button.h"

#include <QWidget>

class QGraphicsOpacityEffect;
class QLabel;
class QPropertyAnimation;

namespace varnelo {

// The summary under a notebook table: a label ("المجموع الكلي للدفتر" or "مجموع الصفحة n"), the
// amount and the link button. The notebook total stands out in the primary colour on a tint of
// it; a page's total is quieter. While the button introduces itself the label fades out.
class LinkedTotalRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit LinkedTotalRow(QWidget *parent = nullptr);
    static constexpr int kLabelFadeMs = 320;

    void setContent(const QString &label, const QString &amount, bool notebookTotal);
    // The link's status; `offerIntroduction` (an unlinked total above 0) gives the button the
    // editor's claims so that it may introduce itself.
    void setLink(LedgerLinkStatus status, bool offerIntroduction);
    std::function<bool()> claimIntroduction;
    std::function<QCoro::Task<bool>()> claimSpotlight;
    void applyTheme(const Theme &theme);
    QString label() const;
    QString amount() const;
    LedgerLinkButton *linkButton() const { return m_button; }
    double labelOpacity() const;

Q_SIGNALS:
    void linkPressed();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QLabel *m_label, *m_amount;
    LedgerLinkButton *m_button;
    QGraphicsOpacityEffect *m_labelFade;
    QPropertyAnimation *m_labelAnimation;
    bool m_notebookTotal = false;
    Theme m_theme = Theme::startup();
};

} // namespace varnelo
