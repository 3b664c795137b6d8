#pragma once

#include <QColor>
#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class QDialog;
class QLabel;
class QVBoxLayout;

namespace varnelo {

struct Theme;

// A modal form on a card: right to left, the theme's style, the title in bold at the top. The
// caller adds its fields to `layout` and owns the dialog.
QDialog *createFormDialog(QWidget *parent, const Theme &theme, const QString &title, int width, QVBoxLayout *&layout);
// The same look given to a dialog of the caller's own class; returns the layout holding the title.
QVBoxLayout *setUpFormDialog(QDialog *dialog, const Theme &theme, const QString &title, int width);

// The look of those dialogs (the card, its labels and the theme's own rules), to apply again when
// the theme changes while one is open.
QString formDialogStyleSheet(const Theme &theme);

// A form field's label in the hint colour, added to `layout` above the field.
QLabel *addFormLabel(QVBoxLayout *layout, QWidget *parent, const Theme &theme, const QString &text);

// Asks before a destructive step: the buttons are "إلغاء" and the action's own name. True when the
// action was chosen.
QCoro::Task<bool> confirmAction(
    QWidget *parent, const Theme &theme, QString title, QString message, QString actionName, bool destructive = true);

// A sheet that rises from the bottom of the window with a list of actions (edit, archive…). Gives
// the index of the chosen action, or -1 when dismissed. `icons` (resources, optional) stand before
// the actions; the action at `destructiveIndex` is drawn in the error colour.
QCoro::Task<int> showActionSheet(QWidget *parent, const Theme &theme, QString title, QStringList actions,
    QStringList icons = {}, int destructiveIndex = -1);

// An action of a sheet: its label, an optional icon (resource) and line of explanation under it.
struct SheetAction {
    QString label;
    QString icon;
    QString detail;
    bool destructive = false;
};
// An icon in a colour and a line of text under the sheet's title.
struct SheetHeader {
    QString icon;
    QColor color;
    QString text;
};
QCoro::Task<int> showActionSheet(QWidget *parent, const Theme &theme, QString title, QList<SheetAction> actions,
    std::optional<SheetHeader> header = std::nullopt);

} // namespace varnelo
