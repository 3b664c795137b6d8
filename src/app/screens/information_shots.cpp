/*
 * Takes pictures of the privacy page at 1280 by 800 and 420 by 800, opening it afresh for each
 * size and returning home afterwards.
 */
#include "screens/screen_context.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/navigator.h"

#include <QWidget>

namespace varnelo {

// An information page pushed over the home, wide and narrow.
void informationShots(ShotSession &shots)
{
    const ScreenContext &context = shots.context();
    for (const QSize size : {QSize(1280, 800), QSize(420, 800)}) {
        // Resized before the page is pushed, so the page opens at the size pictured.
        shots.window().resize(size);
        context.navigator.openPage(context.routes.informationPage(InformationPage::privacy));
        settle();
        shots.save(shots.window().grab(), shots.themed(QStringLiteral("information_") + ShotSession::sizeName(size)));
        context.navigator.popToHome();
        settle();
    }
}

} // namespace varnelo
