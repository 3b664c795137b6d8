// The notebook editor's pages: choosing one, adding one, and deleting one (asked first, and what
// happens to the movement of a link of that very page).

#include "app_state/notebook_session.h"
#include "models/app_error.h"
#include "screens/notebook_editor_page.h"
#include "ui/message_bar.h"
#include "ui/theme_controller.h"
#include "widgets/choice_dialog.h"
#include "widgets/page_strip.h"

#include <QPointer>

namespace varnelo {

// Does nothing for an index outside the list or while m_loading is set, so m_current keeps naming
// an existing page. Choosing the current page again still refreshes the strip and the views, only
// without animation.
void NotebookEditorPage::selectPage(int index)
{
    if (index < 0 || index >= pages().pages().size() || m_loading)
        return;
    // Compared before m_current is overwritten below; afterwards the two would always be equal and
    // no page change would animate.
    const bool animate = index != m_current && m_view == View::Paged;
    m_current = index;
    m_strip->setPages(pages().pages(), m_current);
    m_strip->scrollToCurrent();
    showViews(false, animate);
}

QCoro::Task<> NotebookEditorPage::addPage()
{
    // The editor can be destroyed while the coroutine is suspended, so self is tested after the
    // wait and again in the handler before any member is touched.
    QPointer<NotebookEditorPage> self(this);
    try {
        auto add = m_session->addPage();
        const int added = co_await std::move(add);
        if (!self)
            co_return;
        // The session returns a page number, while m_current is a position: with pages 1, 2, 4 and
        // a new page 5, the position is 3. A number not in the list gives -1 and selects the last
        // page.
        const int index = int(pages().pages().indexOf(added));
        const int previous = m_current;
        m_current = index >= 0 ? index : int(pages().pages().size()) - 1;
        m_strip->setPages(pages().pages(), m_current);
        showViews(false, m_view == View::Paged && previous != m_current);
        m_strip->scrollToCurrent();
    } catch (const AppError &error) {
        if (self)
            m_context.messages.showMessage(QStringLiteral("تعذر إضافة الصفحة: ") + error.message());
    }
}

QCoro::Task<> NotebookEditorPage::deletePage(int index)
{
    if (index < 0 || index >= pages().pages().size() || m_loading)
        co_return;
    QPointer<NotebookEditorPage> self(this);
    // Read before the dialog opens, because the position could mean another page by the time the
    // user answers.
    const int pageNumber = pages().pages()[index];
    const Theme theme = m_context.theme.theme();
    const bool several = pages().pages().size() > 1;
    QList<Choice> choices{{QStringLiteral("إلغاء")}};
    if (several)
        choices.append({QStringLiteral("حذف الصفحة"), Choice::Style::Destructive});
    auto ask = askChoice(this, theme, QStringLiteral(":/icons/notebook/delete.svg"), theme.error,
        QStringLiteral("حذف الصفحة؟"),
        several ? QStringLiteral("سيتم حذف الصفحة ") + QString::number(pageNumber)
                + QStringLiteral(" وكل الحركات الموجودة فيها.")
                : QStringLiteral("لا يمكن حذف الصفحة الوحيدة في الدفتر."),
        choices);
    const int choice = co_await std::move(ask);
    // Position 0 is cancel and 1 is delete, which is offered only when there are several pages.
    if (!self || choice != 1)
        co_return;
    try {
        setLoading(true);
        // Queued row writes end before the page is removed, so none of them lands after the
        // deletion.
        auto drained = m_session->waitForSaves();
        co_await std::move(drained);
        if (!self)
            co_return;
        // A link of this very page asks what happens to its movement; a whole-notebook link follows the total.
        bool deleteMovements = false;
        if (std::any_of(
                links().cbegin(), links().cend(), [&](const NotebookLink &l) { return l.page == pageNumber; })) {
            auto choose = linkedDeleteChoice(this, theme);
            const auto chosen = co_await std::move(choose);
            if (!self)
                co_return;
            // No answer about the movement abandons the whole deletion, and loading is switched
            // off again so the editor stays usable.
            if (!chosen) {
                setLoading(false);
                co_return;
            }
            deleteMovements = *chosen;
        }
        auto remove = m_session->deletePage(pageNumber, deleteMovements);
        const bool deleted = co_await std::move(remove);
        if (!self)
            co_return;
        if (!deleted) {
            setLoading(false);
            m_context.messages.showMessage(QStringLiteral("يجب أن يحتوي الدفتر على صفحة واحدة على الأقل."));
            co_return;
        }
        // Deleting the last of three pages while it is shown leaves m_current at 2 with two pages,
        // so it becomes 1. The inner max keeps the upper bound from dropping below 0, which
        // std::clamp requires.
        m_current = std::clamp(m_current, 0, std::max(0, int(pages().pages().size()) - 1));
        m_loading = false;
        rebuild(true);
        m_strip->scrollToCurrent(false);
    } catch (const AppError &error) {
        if (!self)
            co_return;
        setLoading(false);
        rebuild(false);
        m_context.messages.showMessage(QStringLiteral("تعذر حذف الصفحة: ") + error.message());
    }
}

} // namespace varnelo
