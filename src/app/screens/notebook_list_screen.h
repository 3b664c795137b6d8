#pragma once

#include "models/records.h"
#include "screens/master_detail_screen.h"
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
class NotebookListScreen : public MasterDetailScreen {
    Q_OBJECT
public:
    NotebookListScreen(const ScreenContext &context, std::function<void()> addNotebook, QWidget *parent = nullptr);

    QCoro::Task<> openNotebook(qint64 notebookId);
    QCoro::Task<> manageNotebook(qint64 notebookId);
    QCoro::Task<> editNotebook(NotebookRecord notebook);
    QCoro::Task<> deleteNotebook(NotebookRecord notebook);
    // The list pane's width in the wide layout, by window width.
    static int listPaneWidthFor(int windowWidth);

    // What a user sees, for tests.
    LivingOverviewCard *overviewCard() const { return m_card; }
    QListView *notebookList() const { return listView(); }
    std::optional<qint64> selectedNotebookId() const { return selectedId(); }
    NotebookEditorPage *editor() const;
    QString placeholderHeading() const;

protected:
    int listPaneWidth(int windowWidth) const override { return listPaneWidthFor(windowWidth); }
    int paneGap() const override { return 4; }
    QWidget *createDetail(qint64 id, QWidget *pane) override;
    qint64 detailId(QWidget *detail) const override;
    void layoutChanged(bool wide) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void updateAnimation();

    std::function<void()> m_addNotebook;

    LivingOverviewCard *m_card;
    QPushButton *m_add;
    SectionLabel *m_section;
    NotebookListModel *m_model;
    QWidget *m_placeholderArea, *m_placeholder;
    QLabel *m_placeholderIcon, *m_placeholderHeading, *m_placeholderText;
};

} // namespace varnelo
