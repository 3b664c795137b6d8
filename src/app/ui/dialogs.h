#pragma once

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;
class QDialog;
class QVBoxLayout;

namespace varnelo {

struct Theme;

// A modal form on a card: right to left, the theme's style, the title in bold at the top. The
// caller adds its fields to `layout` and owns the dialog.
QDialog *createFormDialog(QWidget *parent, const Theme &theme, const QString &title, int width, QVBoxLayout *&layout);

// Asks before a destructive step: the buttons are "إلغاء" and the action's own name. True when the
// action was chosen.
bool confirmAction(QWidget *parent, const Theme &theme, const QString &title, const QString &message,
                   const QString &actionName, bool destructive = true);

// A sheet that rises from the bottom of the window with a list of actions (edit, archive…). Gives
// the index of the chosen action, or -1 when dismissed. `icons` (resources, optional) stand before
// the actions; the action at `destructiveIndex` is drawn in the error colour.
int showActionSheet(QWidget *parent, const Theme &theme, const QString &title, const QStringList &actions,
                    const QStringList &icons = {}, int destructiveIndex = -1);

} // namespace varnelo
