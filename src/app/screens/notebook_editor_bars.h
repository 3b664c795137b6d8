#pragma once

#include <QObject>

class QLabel;
class QToolButton;
class QWidget;

namespace varnelo {

class PageStrip;
struct Theme;

// The bars above a notebook's views, laid out by the editor: the top bar of a pushed editor (back,
// the title over «دفتر المعاملات», share, print, add page), the toolbar of an embedded one (the
// page strip or a spacer, share, print, add page) and the title bar of a pushed paged editor
// (bookmark, title, page number). Only the bar of its kind is shown. Its buttons are reached by
// Tab and never take the focus from a cell on a click.
class NotebookEditorBars : public QObject {
    Q_OBJECT
public:
    // The bars are made as children of `parent`.
    NotebookEditorBars(bool embedded, QWidget *parent);

    QWidget *topBar() const { return m_topBar; }
    QWidget *toolbar() const { return m_toolbar; }
    QWidget *titleBar() const { return m_titleBar; }
    // Lays the bars out, with the print menus' buttons in the bar of this kind of editor and the
    // page strip in the toolbar of an embedded one; once `parent` is in the editor, so that the
    // buttons keep their place in its focus chain.
    void layOut(PageStrip *strip, QWidget *assistant, QToolButton *share, QToolButton *print);
    // Shows the bar of this kind of editor, hides the other.
    void showKind();

    void setTitle(const QString &title);
    void setPageNumber(int page);
    // Paged: the add-page buttons and, pushed, the title bar; continuous: neither.
    void setPaged(bool paged);
    void applyTheme(const Theme &theme);

Q_SIGNALS:
    void backRequested();
    void addPageRequested();

private:
    const bool m_embedded;
    QWidget *m_topBar, *m_toolbar, *m_titleBar;
    QToolButton *m_back, *m_addPage, *m_toolbarAddPage;
    QLabel *m_title, *m_subtitle, *m_titleBarText, *m_titleBarPage, *m_titleBarIcon;
    QWidget *m_toolbarSpacer;
};

} // namespace varnelo
