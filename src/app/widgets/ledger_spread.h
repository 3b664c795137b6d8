#pragma once

#include "app_state/notebook_pages.h"

#include <QWidget>

#include <optional>

class QLabel;
class QToolButton;

namespace varnelo {

class LedgerPageView;
struct Theme;

// The two-page spread of an editor beside the list: two pages side by side, the current page at
// the right and the last page with the one before it, each under its number and a delete button.
// With one page only, the second half invites to add a page.
class LedgerSpread : public QWidget {
    Q_OBJECT
public:
    explicit LedgerSpread(QWidget *parent = nullptr);

    // Both halves' page views, showing a page or not.
    QList<LedgerPageView *> halfViews() const;
    // The views showing a page, the right half first.
    QList<LedgerPageView *> shownViews() const;
    // `force` rewrites even the cell being typed into (the rows were read again).
    void showPages(const NotebookPages &pages, int current, bool force);
    void updateFigures(const NotebookPages &pages);
    void applyTheme(const Theme &theme, const QColor &ink);

Q_SIGNALS:
    // The index of the page, in the notebook's list of pages.
    void deleteRequested(int pageIndex);
    void addPageRequested();

private:
    struct Half {
        QWidget *box;
        QLabel *heading;
        QToolButton *remove;
        LedgerPageView *view;
        QWidget *onePageCard;
        std::optional<int> pageIndex;
    };
    void fillHalf(Half &half, const NotebookPages &pages, std::optional<int> pageIndex);

    Half m_halves[2];
};

} // namespace varnelo
