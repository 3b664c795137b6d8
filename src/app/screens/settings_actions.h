#pragma once

#include "models/currency_option.h"

#include <QColor>
#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace varnelo {

struct ScreenContext;

// What the settings tab does when its buttons are pressed. Each action asks what it needs in
// dialogs over `parent`, calls the state, and reports the outcome in the message bar; each
// catches its own failures. Once `parent` is gone an action stops and shows nothing.
namespace settings {

// The address offered when sharing the program, when the backend does not give one in time.
inline constexpr QStringView kDownloadPage = u"https://varnelo.app/download";
inline constexpr int kDownloadAddressTimeoutMs = 4000;

QCoro::Task<> pickPrimaryColor(const ScreenContext &context, QWidget *parent, QColor color);
QCoro::Task<> removePaletteColor(const ScreenContext &context, QWidget *parent, QColor color);
QCoro::Task<> addPaletteColor(const ScreenContext &context, QWidget *parent);
QCoro::Task<> chooseInkColor(const ScreenContext &context, QWidget *parent);
QCoro::Task<> setAutomaticInk(const ScreenContext &context, QWidget *parent, bool automatic);
QCoro::Task<> setContinuousNotebook(const ScreenContext &context, QWidget *parent, bool on);
QCoro::Task<> setDarkMode(const ScreenContext &context, QWidget *parent, bool on);
QCoro::Task<> chooseFontFamily(const ScreenContext &context, QWidget *parent, QString family);
QCoro::Task<> importFont(const ScreenContext &context, QWidget *parent);
QCoro::Task<> setFontScale(const ScreenContext &context, QWidget *parent, double scale);
QCoro::Task<> addCurrency(const ScreenContext &context, QWidget *parent);
QCoro::Task<> chooseDefaultCurrency(const ScreenContext &context, QWidget *parent);
QCoro::Task<> setDefaultCurrency(const ScreenContext &context, QWidget *parent, QString code);
QCoro::Task<> removeCurrency(const ScreenContext &context, QWidget *parent, CurrencyOption currency);
// The backup file saved in a folder the user picks, and the data restored from one.
QCoro::Task<> saveBackup(const ScreenContext &context, QWidget *parent);
QCoro::Task<> restoreBackup(const ScreenContext &context, QWidget *parent);
QCoro::Task<> shareApp(const ScreenContext &context, QWidget *parent);
// Asks, then signs out of the cloud account; the books stay on this computer.
QCoro::Task<> signOut(const ScreenContext &context, QWidget *parent);

} // namespace settings

} // namespace varnelo
