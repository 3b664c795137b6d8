#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

class QFrame;
class QLabel;
class QPushButton;

namespace varnelo {

class ToggleSwitch;
struct ScreenContext;
struct Theme;

// Icons of the settings page drawn in the theme's primary colour: tint() draws them all again.
class ThemedIcons {
public:
    // A label of size × size under `parent` that shows `resource`.
    QLabel *add(QWidget *parent, const QString &resource, int size = 22);
    void tint(const QColor &color);
    // `label` shows `resource` from now on, drawn in `color` at once.
    void replace(QLabel *label, const QString &resource, const QColor &color);

private:
    struct Icon {
        QLabel *label;
        QString resource;
    };
    QList<Icon> m_icons;
};

// One card of the settings tab (screens/settings_screen stacks them): its section title, when it
// has one, over its rounded frames ("settingsCard"), with the actions of its controls. A card
// shows the state as it is and changes it only through the state: refresh() runs on every change
// of the state, applyTheme() and refresh() on every change of the theme. It is built on the page
// (whose column then takes it); its actions open their dialogs over the page and stop once the
// page is gone.
//
// A new card derives from this class in a file pair of its own in this folder, builds its frames
// with addFrame() and names its labels and buttons with the roles of settings::styleSheet()
// (adding a role there when it needs one); SettingsScreen's constructor stacks it where it shows
// and starts it with the others.
class SettingsCard : public QWidget {
public:
    SettingsCard(const ScreenContext &context, QWidget *page, const QString &sectionTitle = QString());
    // Shows the theme and the state now and after each of their changes. The page starts its cards
    // once every widget of the page is in place, so what the first refresh builds (the currency
    // rows) comes last in the focus chain, as it does after every later rebuild.
    void start();

protected:
    // Shows the state in the card's controls.
    virtual void refresh() { }
    // Draws the card in `theme`: its icons here, its switches and palettes in the card's own.
    virtual void applyTheme(const Theme &theme);

    // A rounded frame under the card's title and earlier frames; the frame's layout is a column.
    QFrame *addFrame();
    QLabel *addIcon(QWidget *parent, const QString &resource, int size = 22)
    {
        return m_icons.add(parent, resource, size);
    }
    // An icon, a title with a subtitle under it (hidden while empty) and `toggle` at the end; the
    // subtitle and the icon are handed back when asked for.
    QWidget *switchRow(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle,
        ToggleSwitch *toggle, QLabel **subtitleLabel = nullptr, QLabel **iconLabel = nullptr);
    // The settings page: the parent of the card's dialogs, and what its actions watch.
    QWidget *page() const { return m_page; }

    const ScreenContext &m_context;
    ThemedIcons m_icons;

private:
    QWidget *m_page;
};

namespace settings {

// A plain-text label that wraps, named by its role in the page's style sheet.
QLabel *textLabel(const QString &text, const char *role, QWidget *parent);
// Shows `text` in the message bar unless the settings page has gone in the meantime.
void tell(const ScreenContext &context, const QPointer<QWidget> &page, const QString &text);
// The settings page's style sheet: the cards, the side panel and the roles of their labels,
// buttons, currency rows, slider and progress bar.
QString styleSheet(const Theme &theme);

} // namespace settings

} // namespace varnelo
