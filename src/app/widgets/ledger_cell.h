#pragma once

#include <QLineEdit>

namespace varnelo {

struct Theme;

// One editable cell of the notebook grid: a borderless line that fills its cell. Item cells read
// right to left; number cells (quantity, price) are centred and read left to right. The editor
// talks to cells only through this class, so a cell with finer text placement can take its place.
class LedgerCell : public QLineEdit {
    Q_OBJECT
public:
    LedgerCell(bool numeric, QWidget *parent = nullptr);

    // Shows a stored value without reporting it as an edit. The text of the cell being typed into
    // is left alone (its caret must not jump) unless the cell now stands for another row.
    void showValue(const QString &text, bool force = false);
    // The colours come from the page's style sheet (object name "ledgerCell").
    void setCellFont(const QFont &font);
    // Where the cell stands in its row; a cell may shift its field inside it.
    virtual void setArea(const QRect &area) { setGeometry(area); }
    // The colour the style sheet draws the text in.
    virtual void setTextColor(const QColor &) { }
    // What a screen reader calls the cell: its column and row ("الصنف، السطر 3"), with the page
    // where rows of several pages follow one another.
    void setPlace(int column, int row, int page = 0);

Q_SIGNALS:
    void edited(const QString &text);
    void submitted();
    // Arrow up (−1) or down (+1): the editor moves the focus to the same field of another row.
    void verticalMoveRequested(int step);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // A number wider than its cell is drawn smaller rather than scrolled, so that no digits are
    // hidden and the cell never reads as a different number; the size is kept while it is typed in.
    void fitNumber();

    bool m_numeric = false;
    QFont m_cellFont;
    // The click that brought the focus selects the whole value, as Tab does, so typing replaces
    // it; a click into the cell being typed in places the caret.
    bool m_selectOnPress = false;
};

// The style sheet of a widget holding cells: transparent cells in the text colour, a light tint of
// the primary colour on the cell being typed into.
QString ledgerCellStyleSheet(const Theme &theme);
// The cells' font: the theme's family at `pixels`, heavy.
QFont ledgerCellFont(const Theme &theme, double pixels);

} // namespace varnelo
