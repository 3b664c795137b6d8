#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

namespace varnelo {

class AppState;

// The colours, font and text scale of the whole program, built from the application state on
// every change. Screens take colours from here only.
struct Theme {
    bool dark = false;
    QColor primary, onPrimary;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background;
    QColor card;
    QColor input;
    QColor divider;
    QColor hint;
    QString fontFamily;
    double fontScale = 1.0;

    bool operator==(const Theme &) const = default;

    static Theme fromState(const AppState &state);
    // The fixed light theme of the start-up gate.
    static Theme startup();

    // A font of the theme's family at a point size already scaled by the font scale.
    QFont font(double pointSize, bool bold = false) const;
    // A font of the theme's family in pixels that ignores the font scale: for notebook pages, whose
    // 22 rows must always fit.
    QFont pixelFont(double pixels, bool bold = false) const;
    QString styleSheet() const;
    // Applies palette, font and style sheet to the application.
    void applyToApplication() const;
};

// A vector icon of the assets drawn in one colour.
QIcon tintedIcon(const QString &resource, const QColor &color, int size = 48, double scale = 1.0);

} // namespace varnelo
