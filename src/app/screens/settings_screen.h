#pragma once

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QWidget>

class QBoxLayout;
class QComboBox;
class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class QVBoxLayout;

namespace varnelo {

class ColorPaletteView;
class ToggleSwitch;
struct ScreenContext;
struct Theme;

// The settings tab: colours, the app lock, the notebook and writing switches, the font and its
// size, the currencies, file backups, the information pages and sharing the program, in a centred
// column; on wide windows a panel of the program's links stands beside it. Every control shows
// the state as it is and changes it only through the state.
class SettingsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumnWidth = 680;
    static constexpr int kWideWindowWidth = 1500;
    static constexpr int kStackedCurrencyButtonsBelow = 480;
    static constexpr int kSidePanelWidth = 260;
    static constexpr int kFontScaleSteps = 10;

    SettingsScreen(const ScreenContext &context, QWidget *parent = nullptr);
    bool busy() const { return m_busy; }
    bool windowsHelloSupported() const { return m_windowsHello; }

    // The slider's step for a stored font scale (held to the range), and the label beside it.
    static int fontScaleStep(double scale);
    static QString fontScaleLabel(double scale);
    // The name the font card gives to the font in use.
    static QString fontName(const QString &family, bool customFont);

protected:
    void resizeEvent(QResizeEvent *event) override;
    // Enter presses the focused button or switch, as Space does.

private:
    struct TintedIcon {
        QLabel *label;
        QString resource;
        bool onPrimary; // drawn on the preview strip in the ink colour
    };

    QFrame *addCard(QVBoxLayout *column, const QString &sectionTitle);
    QLabel *addIcon(QWidget *parent, const QString &resource, int size = 22, bool onPrimary = false);
    QWidget *switchRow(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle,
        ToggleSwitch *toggle, QLabel **subtitleLabel = nullptr, QLabel **iconLabel = nullptr);
    void buildColors(QVBoxLayout *column);
    void buildProtection(QVBoxLayout *column);
    void buildNotebook(QVBoxLayout *column);
    void buildFonts(QVBoxLayout *column);
    void buildCurrencies(QVBoxLayout *column);
    void buildBackups(QVBoxLayout *column);
    void buildInformation(QVBoxLayout *column);
    void buildSidePanel();
    void refresh();
    void rebuildCurrencyList();
    void applyTheme(const Theme &theme);
    void placeSidePanel();
    void setBusy(bool busy);
    void openExternal(const QString &address);
    QCoro::Task<> readWindowsHelloSupport();
    QCoro::Task<> switchLock(bool on);
    QCoro::Task<> runBackup(bool restore);

    const ScreenContext &m_context;
    bool m_busy = false;
    bool m_windowsHello = false;
    QScrollArea *m_scroll;
    ColorPaletteView *m_palette = nullptr;
    ToggleSwitch *m_automaticInk = nullptr;
    QFrame *m_preview = nullptr;
    QLabel *m_previewText = nullptr;
    ToggleSwitch *m_lock = nullptr;
    QLabel *m_lockSubtitle = nullptr;
    QLabel *m_lockIcon = nullptr;
    ToggleSwitch *m_continuous = nullptr;
    ToggleSwitch *m_dark = nullptr;
    QLabel *m_fontName = nullptr;
    QComboBox *m_fontFamily = nullptr;
    QSlider *m_fontScale = nullptr;
    QLabel *m_fontScaleValue = nullptr;
    QPushButton *m_shareButton = nullptr;
    QPushButton *m_defaultCurrency = nullptr;
    QBoxLayout *m_currencyButtons = nullptr; // side by side, or one under the other when narrow
    QVBoxLayout *m_currencyList = nullptr;
    QString m_shownCurrencies; // what the list was built for
    QPushButton *m_saveBackup = nullptr;
    QPushButton *m_restoreBackup = nullptr;
    QProgressBar *m_backupProgress = nullptr;
    QWidget *m_accountActions = nullptr; // sign-out and account deletion, while a cloud account is signed in
    QFrame *m_sidePanel = nullptr;
    QList<TintedIcon> m_icons;
};

} // namespace varnelo
