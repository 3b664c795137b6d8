#pragma once

#include "screens/screen_context.h"

#include <QWidget>

#include <optional>

class QAbstractItemModel;
class QListView;
class QStackedWidget;
class QVBoxLayout;

namespace varnelo {

class EmptyState;
class RecordListView;

// The frame of a tab that lists records and shows one of them beside the list in a wide window:
// the list pane (the subclass's header, then the list or its empty state) at the start side and
// the detail pane (the selected record's screen, or a placeholder) beside it; a narrow window shows
// the list alone and the subclass pushes the record as a page. The selection stays while a search
// hides its record (it shows again when the search is cleared) and ends when the record leaves
// the list for good (archived).
class MasterDetailScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 850;

    bool wideLayout() const;
    std::optional<qint64> selectedId() const { return m_selected; }
    QString emptyTitle() const;
    int currentListPaneWidth() const;

protected:
    // `list` is the subclass's list view over its model (with its delegate); the frame owns it.
    MasterDetailScreen(const ScreenContext &context, RecordListView *list, const QString &emptyIcon, QWidget *parent);

    // The list pane's width in the wide layout, by window width, and the gap beside it.
    virtual int listPaneWidth(int windowWidth) const = 0;
    virtual int paneGap() const = 0;
    // The screen of a selected record, built in the detail pane.
    virtual QWidget *createDetail(qint64 id, QWidget *pane) = 0;
    // The id of the record a detail screen shows.
    virtual qint64 detailId(QWidget *detail) const = 0;
    // Called after the panes were placed for the wide or the narrow layout.
    virtual void layoutChanged(bool wide) { }

    // Where the subclass adds its header widgets, above the list (insert at 0, 1, …).
    QVBoxLayout *listLayout() const { return m_listLayout; }
    QWidget *listPane() const { return m_listPane; }
    QListView *listView() const;
    // Shown in the detail pane while no record is.
    void setPlaceholder(QWidget *placeholder);
    void setDetailMargins(const QMargins &margins);
    QWidget *detail() const { return m_detail; }

    // The list or, without records, the empty state with its texts.
    void showRecords(bool any, const QString &emptyTitle, const QString &emptyText);
    // Selects a record in the wide layout and shows it beside the list.
    void select(qint64 id);
    // After the lists changed: `visible` holds the listed record's id, `exists` whether it is still
    // in the unfiltered list. The detail follows the selection.
    void syncSelection(bool visible, bool exists);

    // Places the panes for the window's width (subclasses call it once they are built).
    void placePanes();
    void resizeEvent(QResizeEvent *event) override;

    const ScreenContext m_context;

private:
    void syncDetail(bool visible);

    std::optional<qint64> m_selected;
    bool m_selectedVisible = false;
    QWidget *m_listPane;
    QVBoxLayout *m_listLayout;
    QStackedWidget *m_body;
    EmptyState *m_empty;
    RecordListView *m_list;
    QWidget *m_detailPane;
    QWidget *m_placeholder = nullptr;
    QWidget *m_detail = nullptr;
};

} // namespace varnelo
