#pragma once

#include "models/app_error.h"
#include "platform/printing_service.h"
#include "platform/share_service.h"
#include "screens/screen_context.h"
#include "support/fake_biometric_service.h"
#include "support/memory_secure_store.h"
#include "support/scripted_file_picker.h"
#include "support/stepping_clock.h"
#include "ui/form_keys.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme_controller.h"

#include <QDir>
#include <QObject>
#include <QWidget>

#include <memory>

namespace varnelo::test {

// A printer that remembers what it was asked to print; `accept` plays the user's answer in the
// print dialog.
struct RecordingPrinter final : PrintingService {
    std::optional<QStringList> names = QStringList{QStringLiteral("Office")};
    bool accept = true;
    bool fail = false; // the print dialog cannot open
    QList<QPair<QString, QByteArray>> printed; // job name, bytes
    QCoro::Task<std::optional<QStringList>> printerNames() override
    {
        // A copy: g++ 12 moves a member named in a co_return.
        std::optional<QStringList> answer = names;
        co_return answer;
    }
    QString toFile; // the file the dialog names, if any
    QCoro::Task<PrintOutcome> printPdf(QByteArray pdf, QString jobName) override
    {
        if (fail)
            throw FileError(QStringLiteral("لا نافذة طباعة."));
        if (!accept)
            co_return PrintOutcome{};
        printed.append({jobName, pdf});
        co_return toFile.isEmpty() ? PrintOutcome{PrintOutcome::Kind::Sent, {}}
                                   : PrintOutcome{PrintOutcome::Kind::SavedToFile, toFile};
    }
};

// A share service that remembers what it was handed.
struct RecordingShareService final : ShareService {
    QList<QList<SharedFile>> files;
    QStringList texts;
    QString shareFiles(const QList<SharedFile> &shared, const QString &) override
    {
        files.append(shared);
        return QStringLiteral("شورك.");
    }
    QString shareText(const QString &text) override
    {
        texts.append(text);
        return QStringLiteral("نُسخ.");
    }
};

// The context screens are built over in tests: the theme following `state` and the program's
// routes, owned by `window` (so they go with it) over the caller's navigator and message bar.
inline const ScreenContext &contextFor(QWidget &window, AppState &state, Navigator &navigator, MessageBar &messages,
    UrlLauncher &launcher, VarneloSaasService *cloud = nullptr, AnnouncementBackend *announcements = nullptr,
    ProfileBackend *profiles = nullptr, const ReleaseServices *releases = nullptr)
{
    struct Holder : QObject {
        using QObject::QObject;
        ScreenRoutes routes;
        RecordingPrinter printing;
        RecordingShareService share;
        ScriptedFilePicker files;
        MemorySecureStore secureStore;
        FakeBiometricService biometrics;
        SteppingClock clock;
        std::unique_ptr<DocumentServices> documents;
        std::unique_ptr<SecurityServices> security;
        std::unique_ptr<ScreenContext> context;
    };
    auto *holder = new Holder(&window);
    auto *theme = new ThemeController(state, holder);
    holder->documents = std::make_unique<DocumentServices>(DocumentServices{
        holder->printing, holder->share, QDir::temp().filePath(QStringLiteral("varnelo-test-shares")), holder->files});
    holder->security
        = std::make_unique<SecurityServices>(SecurityServices{holder->secureStore, holder->biometrics, holder->clock});
    holder->context = std::make_unique<ScreenContext>(ScreenContext{state, navigator, messages, launcher, *theme,
        holder->routes, *holder->documents, *holder->security, cloud, announcements, profiles, nullptr, releases});
    holder->routes = standardRoutes(*holder->context);
    return *holder->context;
}

// A right-to-left window holding a navigator and a message bar, with the context that screens
// placed in it are built over (with the cloud account and the announcements when given).
class ScreenWindow : public QWidget {
public:
    ScreenWindow(AppState &state, UrlLauncher &launcher, VarneloSaasService *cloud = nullptr,
        AnnouncementBackend *announcements = nullptr, ProfileBackend *profiles = nullptr,
        const ReleaseServices *releases = nullptr)
        : m_navigator(new Navigator(this)), m_messages(new MessageBar(this)),
          m_context(
              contextFor(*this, state, *m_navigator, *m_messages, launcher, cloud, announcements, profiles, releases))
    {
        pressFocusedButtonOnEnter(this); // as the program's window does
    }
    Navigator &navigator() const { return *m_navigator; }
    MessageBar &messages() const { return *m_messages; }
    const ScreenContext &context() const { return m_context; }

private:
    Navigator *m_navigator;
    MessageBar *m_messages;
    const ScreenContext &m_context;
};

} // namespace varnelo::test
