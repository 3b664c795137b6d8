/*
 * Produces two themed pictures of the ledger link button: one of its states stacked on a temporary
 * card, and one of the spotlight laid over the real window. The first takes only the theme from
 * the session, while the second drives the notebooks tab, opens the first notebook and grabs the
 * window. Both wait with settle before capturing, so that pending layout and animation can finish.
 */
#include "app_state/app_state.h"
#include "screens/notebook_editor_page.h"
#include "screens/notebook_list_screen.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/theme.h"
#include "widgets/ledger_link_button.h"
#include "widgets/link_spotlight.h"
#include "widgets/linked_total_row.h"

#include <QImage>
#include <QVBoxLayout>

namespace varnelo {

namespace {

// The link button's three states and the introduction's expanded pill, at 2×.
void saveButtonStates(ShotSession &shots)
{
    QWidget card;
    card.setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(&card);
    const struct {
        LedgerLinkStatus status;
        bool introduce;
    } states[] = {{LedgerLinkStatus::Unlinked, false}, {LedgerLinkStatus::Linked, false},
        {LedgerLinkStatus::Broken, false}, {LedgerLinkStatus::Unlinked, true}};
    for (const auto &entry : states) {
        auto *row = new LinkedTotalRow(&card);
        row->applyTheme(Theme::fromState(shots.state()));
        row->setContent(QStringLiteral("المجموع الكلي للدفتر"), QStringLiteral("230,650"), true);
        // The flag is copied into the callback, which stays valid after the loop moves on to the
        // next entry.
        row->claimIntroduction = [introduce = entry.introduce] { return introduce; };
        row->setLink(entry.status, true);
        layout->addWidget(row);
    }
    card.resize(420, 4 * (LinkedTotalRow::kHeight + 8) + 20);
    card.show();
    // The last row introduces itself: taken once it has widened.
    settle([&card] {
        const auto buttons = card.findChildren<LedgerLinkButton *>();
        return !buttons.isEmpty() && buttons.last()->expanded();
    });
    // Twice the pixels with a device pixel ratio of 2: the 420 wide card becomes 840 pixels wide,
    // yet render still paints in the card's own coordinates.
    QImage image(card.size() * 2, QImage::Format_ARGB32);
    image.setDevicePixelRatio(2);
    card.render(&image);
    shots.save(image, shots.themed(QStringLiteral("link_button_states")));
}

// The spotlight over the notebooks tab, around the link button of the open notebook.
void saveSpotlight(ShotSession &shots)
{
    AppState &state = shots.state();
    auto *list = qobject_cast<NotebookListScreen *>(shots.tabScreen(0));
    if (!list || state.notebooks().isEmpty())
        return;
    state.setTab(0);
    shots.resizeWindow(QSize(1280, 800));
    list->openNotebook(state.notebooks().first().id);
    settle();
    NotebookEditorPage *editor = list->editor();
    if (!editor)
        return;
    QWidget &window = shots.window();
    for (LinkedTotalRow *row : editor->findChildren<LinkedTotalRow *>()) {
        if (!row->isVisible())
            continue;
        QWidget *button = row->linkButton();
        auto *spotlight = new LinkSpotlight(&window, QRect(button->mapTo(&window, QPoint()), button->size()));
        spotlight->show();
        settle();
        shots.save(window.grab(), shots.themed(QStringLiteral("link_spotlight")));
        // The spotlight is a child of the window and would otherwise stay on it for later
        // pictures. One visible row is enough, hence the break.
        delete spotlight;
        break;
    }
}

} // namespace

void notebookLinkShots(ShotSession &shots)
{
    saveButtonStates(shots);
    saveSpotlight(shots);
}

} // namespace varnelo
