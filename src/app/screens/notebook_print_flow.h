#pragma once

#include <QCoroTask>
#include <QObject>

#include <functional>
#include <optional>

class QMenu;
class QToolButton;
class QWidget;

namespace varnelo {

class BusyIndicator;
class FilePicker;
class MessageBar;
class NotebookSession;
struct ScreenContext;

// The name a notebook's PDF is saved under: the title with the characters files may not carry
// replaced by "_", then "-دفتر.pdf" for the whole notebook or "-صفحة-N.pdf" for page N.
QString notebookPdfFileName(const QString &title, std::optional<int> page);

// Asks for a folder and writes the PDF there under `fileName`, saying where it went; cancelling
// says nothing. Holds nothing of a screen, so a message bar's action may run it later.
void saveNotebookPdf(FilePicker &files, MessageBar &messages, const QByteArray &pdf, const QString &fileName);

// The notebook editor's print and share menus: the pages and rows each action takes, the
// document, the printer check and every message. While one is being prepared both menus are
// disabled and the print button turns a small progress indicator.
class NotebookPrintFlow : public QObject {
    Q_OBJECT
public:
    enum class Print { CurrentPage, WholeNotebook, SaveCurrentPage, SaveWholeNotebook };
    enum class Share { PageAsImages, AllAsImages, Pdf };

    // `currentPage` gives the page number shown now; the buttons are made as children of `host`.
    NotebookPrintFlow(
        const ScreenContext &context, NotebookSession &session, std::function<int()> currentPage, QWidget *host);

    QToolButton *printButton() const { return m_printButton; }
    QToolButton *shareButton() const { return m_shareButton; }
    bool printing() const { return m_printing; }
    // The menus' entries for the numbering mode (continuous or paged).
    void updateMenus();
    void applyTheme();

    QCoro::Task<> print(Print action);
    QCoro::Task<> share(Share kind);

private:
    struct Job;
    QCoro::Task<> prepare(Job job);
    void setPrinting(bool on);

    const ScreenContext &m_context;
    NotebookSession &m_session;
    std::function<int()> m_currentPage;
    bool m_printing = false;
    QToolButton *m_printButton;
    QToolButton *m_shareButton;
    QMenu *m_printMenu;
    QMenu *m_shareMenu;
    BusyIndicator *m_progress;
};

} // namespace varnelo
