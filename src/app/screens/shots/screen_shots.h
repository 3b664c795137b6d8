#pragma once

#include <QList>

namespace varnelo {

class ShotSession;

// One screen's part of the --screenshots set: a function that takes its pictures into the
// session, and when it runs.
struct ScreenShots {
    enum class Pass {
        EachTheme, // in the light theme and again in the dark
        Once, // after both, in the user's theme (printed pages and drawings without a theme)
    };
    Pass pass;
    void (*take)(ShotSession &);
};

// The entries in the order they run. A screen's shots are in <screen>_shots.cpp beside the
// screen; the printed pages and drawings taken once are in screens/shots/.
const QList<ScreenShots> &screenShots();

void homeTabShots(ShotSession &shots);
void accountShots(ShotSession &shots);
void notebookShots(ShotSession &shots);
void notebookLinkShots(ShotSession &shots);
void settingsShots(ShotSession &shots);
void settingsDialogShots(ShotSession &shots);
void accountDeletionShots(ShotSession &shots);
void informationShots(ShotSession &shots);
void notificationsShots(ShotSession &shots);
void profileShots(ShotSession &shots);
void aiAssistantShots(ShotSession &shots);
void lockScreenShots(ShotSession &shots);
void welcomeShots(ShotSession &shots);
void releaseShots(ShotSession &shots);
void ledgerCellShots(ShotSession &shots);
void statementPrintShots(ShotSession &shots);
void notebookPrintShots(ShotSession &shots);

} // namespace varnelo
