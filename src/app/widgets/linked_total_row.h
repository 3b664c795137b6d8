#pragma once

#include "ui/theme.h"

#include <QWidget>

class QLabel;

namespace varnelo {

// The summary under a notebook table: a label ("المجموع الكلي للدفتر" or "مجموع الصفحة n") and
// the amount. The notebook total stands out in the primary colour on a tint of it; a page's total
// is quieter.
class LinkedTotalRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 44;

    explicit LinkedTotalRow(QWidget *parent = nullptr);
    void setContent(const QString &label, const QString &amount, bool notebookTotal);
    void applyTheme(const Theme &theme);
    QString label() const;
    QString amount() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void restyle();

    QLabel *m_label, *m_amount;
    bool m_notebookTotal = false;
    Theme m_theme = Theme::startup();
};

} // namespace varnelo
