#pragma once

#include "models/records.h"
#include "screens/screen_context.h"
#include "ui/theme.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QListView;
class QPushButton;
class QStackedWidget;

namespace varnelo {

class AppState;
class EmptyState;
class LivingOverviewCard;
class MessageBar;
class Navigator;
class NotebookEditorPage;
class NotebookListModel;
class SectionLabel;
class UrlLauncher;

// The notebooks tab: the trader's ledger notebooks, newest activity first. A notebook opens in
// the editor, beside the list in a wide window or as a page of its own otherwise.
class NotebookListScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideLayoutWidth = 850;

    NotebookListScreen(const ScreenContext &context, std::function<void()> addNotebook, QWidget *parent = nullptr);

    QCoro::Task<> openNotebook(qint64 notebookId);
    QCoro::Task<> manageNotebook(qint64 notebookId);
    QCoro::Task<> editNotebook(NotebookRecord notebook);
    QCoro::Task<> deleteNotebook(NotebookRecord notebook);
    // The list pane's width in the wide layout, by window width.
    static int listPaneWidth(int windowWidth);

    // What a user sees, for tests.
    LivingOverviewCard *overviewCard() const { return m_card; }
    QListView *notebookList() const { return m_list; }
    QString emptyTitle() const;
    bool wideLayout() const;
    int currentListPaneWidth() const;
    std::optional<qint64> selectedNotebookId() const { return m_selected; }
    NotebookEditorPage *editor() const { return m_editor; }
    QString placeholderHeading() const;

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateLayoutMode();
    void updateAnimation();
    int windowWidth() const;

    const ScreenContext m_context;
    std::function<void()> m_addNotebook;
    std::optional<qint64> m_selected;

    QWidget *m_listPane;
    LivingOverviewCard *m_card;
    QPushButton *m_add;
    SectionLabel *m_section;
    QStackedWidget *m_body;
    EmptyState *m_empty;
    QListView *m_list;
    NotebookListModel *m_model;
    QWidget *m_detailPane;
    QWidget *m_placeholderArea, *m_placeholder;
    QLabel *m_placeholderIcon, *m_placeholderHeading, *m_placeholderText;
    NotebookEditorPage *m_editor = nullptr; // the notebook beside the list, keyed by its id
};

} // namespace varnelo
