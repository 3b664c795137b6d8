#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "screens/welcome_screen.h"

namespace varnelo {

// The welcome screen of signed-out users, on its own, ready to sign in and without the settings
// that make signing in possible.
void welcomeShots(ShotSession &shots)
{
    for (const auto &[size, configured] :
        {std::pair{QSize(1280, 800), true}, std::pair{QSize(420, 800), true}, std::pair{QSize(420, 800), false}}) {
        WelcomeScreen screen(
            shots.context(), [] { return QCoro::Task<>(); }, [] {}, configured);
        screen.resize(size);
        screen.show();
        settle();
        shots.save(screen.grab(),
            shots.themed(QStringLiteral("welcome_") + ShotSession::sizeName(size))
                + (configured ? QString() : QStringLiteral("_unconfigured")));
    }
}

} // namespace varnelo
