#pragma once

#include "models/money.h"
#include "platform/pin_guess_limit.h"

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace varnelo {

class AnnouncementBackend;
class AppState;
class BiometricService;
class Clock;
class CustomerPushNotifications;
class FilePicker;
class MessageBar;
class Navigator;
class PrintingService;
class ProfileBackend;
struct ReleaseServices;
class SecureStore;
class ShareService;
class ThemeController;
class UrlLauncher;
class VarneloSaasService;

// How a customer's account is opened.
struct CustomerDetailArguments {
    CustomerDetailArguments(qint64 id = 0, bool inList = false) : customerId(id), embedded(inList) { }

    qint64 customerId = 0;
    bool embedded = false; // beside the list: no back button
    // A notebook whose total is to be linked to this customer: the link form opens after the first load.
    std::optional<qint64> linkNotebookId;
    MinorUnits linkAmountMinor = 0;
    QString linkDescription;
    std::optional<qint64> revealMovementId; // scrolled into view after the first load
    bool printStatementOnOpen = false; // the statement print flow after the first load
};

// The information pages the settings open: plain texts of the program about itself.
enum class InformationPage { terms, privacy, about, contact, developer };

// Pages that screens open on one another, each built by a function that the owner of the screens
// registers (screen_routes.cpp), so that no screen includes another it merely opens.
struct ScreenRoutes {
    std::function<QWidget *(const CustomerDetailArguments &)> customerAccount;
    std::function<QWidget *(qint64 notebookId)> notebookEditor;
    std::function<QWidget *(InformationPage)> informationPage;
    std::function<QWidget *()> cloudSync; // the cloud copy of the open account
    std::function<QWidget *()> profile; // the signed-in user's profile
    // The announcements; the one of `openAtOnce` (when not empty) is opened as soon as it is listed.
    std::function<QWidget *(const QString &openAtOnce)> notifications;
    // An announcement's, a popup's or the assistant's link (see openActionLink).
    std::function<void(const QString &link)> actionLink;
};

// Where documents go and come from: the printers, the share service, the folder for shared files
// and the system's file choosers (logos, saved PDFs).
struct DocumentServices {
    PrintingService &printing;
    ShareService &share;
    QString temporaryFolder;
    FilePicker &files;
};

// What the app lock works with: the secure store that keeps the PIN's digest, the system's
// identity prompt, the time (for the wait after wrong PINs) and the count of wrong PINs typed
// outside the lock screen.
struct SecurityServices {
    SecureStore &secureStore;
    BiometricService &biometrics;
    const Clock &clock;
    mutable PinGuessLimit pinGuesses{};
};

// What every screen works with: the state it shows and changes, the navigator that pushes its
// pages, the message bar, the URL launcher, the theme that follows the state, the routes to
// other pages, the document services and the security services; the cloud account when this build
// has a backend. Handed to each screen's constructor; everything in it outlives the screens.
struct ScreenContext {
    AppState &state;
    Navigator &navigator;
    MessageBar &messages;
    UrlLauncher &launcher;
    ThemeController &theme;
    const ScreenRoutes &routes;
    const DocumentServices &documents;
    const SecurityServices &security;
    VarneloSaasService *cloud = nullptr; // none in a purely local build
    // The service's announcements (the cloud account, or a test's own); none in a local build.
    AnnouncementBackend *announcements = nullptr;
    // The signed-in user's profile (the cloud account, or a test's own); none in a local build.
    ProfileBackend *profiles = nullptr;
    // The desktop notifications of the cloud account (an account deletion clears them); none
    // without them.
    CustomerPushNotifications *pushNotifications = nullptr;
    // The release check of the home shell; none in pictures, start-time runs and most tests.
    const ReleaseServices *releases = nullptr;
};

// The routes of the program's own pages (a pushed customer account, a pushed notebook editor),
// built over `context`, which must outlive them.
ScreenRoutes standardRoutes(const ScreenContext &context);

struct ActionLinkTarget;
// What a link may do from any screen: web links through the launcher, tabs over the home page, the
// program's screens by host ("cloud", "store", "notifications", "profile").
ActionLinkTarget programLinkTarget(const ScreenContext &context);

} // namespace varnelo
