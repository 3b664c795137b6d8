#pragma once

#include "models/movement_kind.h"

#include <QColor>
#include <QIcon>
#include <QString>

class QWidget;

namespace varnelo {

class AppState;

// Accent colours: the same in light and dark (the theme's accent roles hold them as colours).
namespace Accent {
inline constexpr QRgb gold = 0xFFF6AE2D;
inline constexpr QRgb goldInk = 0xFF8A5A00;
inline constexpr QRgb linked = 0xFF4F7942;
inline constexpr QRgb chatLink = 0xFF1FA855;
inline constexpr QRgb savedWhatsApp = 0xFF1F9D55;
inline constexpr QRgb maintenance = 0xFFD89135;
} // namespace Accent

// The type scale: point sizes before the user's font scale. Every text of the program takes one
// of these steps by its role.
struct TypeScale {
    static constexpr double micro = 8.5; // counters inside pills
    static constexpr double caption = 9; // badges and subtitles under titles
    static constexpr double small = 9.5; // secondary lines: phones, dates, hints
    static constexpr double label = 10; // labels, capsule buttons, explanations
    static constexpr double body = 10.5; // running text and fields
    static constexpr double bodyStrong = 11; // actions of sheets, messages
    static constexpr double emphasis = 11.5; // titles of list tiles
    static constexpr double heading = 12.5; // section and sheet headings
    static constexpr double title = 13; // dialog titles and net figures
    static constexpr double titleLarge = 13.5; // page titles of the editor
    static constexpr double headline = 14; // headlines of cards
    static constexpr double display = 15; // placeholders of an empty detail pane
    static constexpr double displayLarge = 17; // the window's title
    static constexpr double figure = 18; // large figures
    static constexpr double hero = 26; // the overview's headline
};

// Corner radii, from chips to whole cards and sheets.
struct Radius {
    static constexpr int tiny = 4;
    static constexpr int paper = 8;
    static constexpr int chip = 10;
    static constexpr int control = 12;
    static constexpr int pill = 14;
    static constexpr int button = 15;
    static constexpr int field = 16;
    static constexpr int tile = 18;
    static constexpr int panel = 20;
    static constexpr int sheet = 22;
    static constexpr int card = 24;
};

// Spacing steps for margins and gaps.
struct Spacing {
    static constexpr int xs = 4;
    static constexpr int s = 8;
    static constexpr int m = 12;
    static constexpr int l = 16;
    static constexpr int xl = 24;
};

// The colours, font and text scale of the whole program, built from the application state on
// every change. Screens take colours from here only.
struct Theme {
    bool dark = false;
    QColor primary, onPrimary;
    // The primary colour as text or as a border: moved towards the contrasting end until it reads
    // at 4.5:1 on every ground it is drawn over (cards, the window, fields and the primary's own
    // tonal tint). The raw primary stays for fills, icons and the progress ring.
    QColor primaryInk;
    QColor error, onError;
    QColor surface, onSurface;
    QColor background;
    QColor card;
    QColor input;
    QColor divider;
    QColor hint;
    // Accents that keep their hue in both modes.
    QColor gold = QColor::fromRgba(Accent::gold); // link button, spotlight, overview sparkle
    QColor goldInk = QColor::fromRgba(Accent::goldInk); // text on a light gold ground
    QColor linked = QColor::fromRgba(Accent::linked); // a total linked to a customer's account
    QColor inFavour = QColor::fromRgba(kFavourColor); // movements and balances in the trader's favour
    QColor against = QColor::fromRgba(kAgainstColor); // movements and balances against the trader
    QColor chatLink = QColor::fromRgba(Accent::chatLink); // the WhatsApp action
    QColor savedWhatsApp = QColor::fromRgba(Accent::savedWhatsApp); // the user's own saved number
    QColor maintenance = QColor::fromRgba(Accent::maintenance); // the service's maintenance notice
    QString fontFamily;
    double fontScale = 1.0;

    bool operator==(const Theme &) const = default;

    static Theme fromState(const AppState &state);
    // The fixed light theme of the start-up gate.
    static Theme startup();

    // The family the program draws with for a font_family setting.
    static QString fontFamilyFor(const QString &setting);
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
