#pragma once

#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QToolButton;

namespace varnelo {

struct Theme;

// The bar above a customer's account: back (when pushed), the customer's name, the search through
// the movements that takes the name's place while open, other pieces' buttons, and refresh.
class CustomerAccountHeader : public QWidget {
    Q_OBJECT
public:
    explicit CustomerAccountHeader(bool embedded, QWidget *parent = nullptr);

    void showName(const QString &name, const Theme &theme);
    // Puts another piece's button in the bar, before refresh.
    void addButton(QWidget *button);
    QToolButton *refreshButton() const { return m_refresh; }

Q_SIGNALS:
    void backRequested();
    void refreshRequested();
    // The search text as typed; empty when the search ends.
    void queryChanged(const QString &query);

private:
    void openSearch();
    void closeSearch();

    QHBoxLayout *m_bar;
    QLabel *m_title;
    QLineEdit *m_search;
    QToolButton *m_back, *m_searchButton, *m_refresh, *m_searchClose;
};

} // namespace varnelo
