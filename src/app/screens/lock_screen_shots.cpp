#include "app_state/app_state.h"
#include "screens/shots/screen_shots.h"
#include "screens/shots/settle.h"
#include "screens/shots/shot_session.h"
#include "ui/theme.h"
#include "widgets/lock_screen.h"

#include <QLineEdit>

#include <optional>

namespace varnelo {

// The app lock's screen on its own (the demo has no lock): in PIN mode as it first shows, narrow
// after a wrong PIN with two digits typed again, and in biometric mode while the prompt is open.
void lockScreenShots(ShotSession &shots)
{
    struct Shot {
        const char *name;
        QSize size;
        bool biometric;
        bool busy;
        std::optional<QString> message;
        QString typed;
    };
    const Shot states[] = {{"pin", {1280, 800}, false, false, std::nullopt, {}},
        {"pin", {420, 800}, false, false, QStringLiteral("الرمز غير صحيح. حاول مرة أخرى."), QStringLiteral("25")},
        {"biometric_busy", {420, 800}, true, true, std::nullopt, {}}};
    const Theme theme = Theme::fromState(shots.state());
    for (const Shot &shot : states) {
        LockScreen screen;
        screen.applyTheme(theme);
        screen.showState({shot.biometric, false, std::nullopt, false, std::nullopt});
        screen.resize(shot.size);
        screen.show();
        screen.showState({shot.biometric, shot.busy, shot.message, false,
            shot.biometric ? std::nullopt : std::optional<QString>(QStringLiteral("نسيت الرمز؟"))});
        screen.pinField()->setText(shot.typed);
        screen.focusInput();
        settle();
        shots.save(screen.grab(),
            shots.themed(QStringLiteral("lock_%1_%2").arg(QLatin1String(shot.name), ShotSession::sizeName(shot.size))));
    }
}

} // namespace varnelo
