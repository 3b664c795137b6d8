#include "platform/windows/windows_hello_service.h"

#include "models/app_error.h"

#include <QCoroFuture>
#include <QFuture>
#include <QtConcurrent/QtConcurrentRun>

#include <string>
#include <winrt/Windows.Foundation.h>
#include <winrt/Windows.Security.Credentials.UI.h>

namespace varnelo {

namespace {

using winrt::Windows::Security::Credentials::UI::UserConsentVerificationResult;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifier;
using winrt::Windows::Security::Credentials::UI::UserConsentVerifierAvailability;

// What the worker thread hands back: the answer, or the sentence of a failure (exceptions are
// not carried across the thread; the AppError is raised on the user-interface thread).
struct Outcome {
    bool answer = false;
    QString failure;
};

// The pool thread joins the multi-threaded apartment, where blocking on an asynchronous
// operation with get() is allowed (it is not on the user-interface thread's apartment).
void joinApartment()
{
    try {
        winrt::init_apartment(winrt::apartment_type::multi_threaded);
    } catch (const winrt::hresult_error &) {
        // Already in an apartment (RPC_E_CHANGED_MODE): a pool thread reused.
    }
}

QString systemReason(const winrt::hresult_error &error)
{
    return QString::fromStdWString(std::wstring(error.message()));
}

Outcome askAvailability()
{
    joinApartment();
    try {
        const auto availability = UserConsentVerifier::CheckAvailabilityAsync().get();
        return Outcome{availability == UserConsentVerifierAvailability::Available, {}};
    } catch (const winrt::hresult_error &error) {
        return Outcome{false, QStringLiteral("تعذر سؤال Windows Hello: ") + systemReason(error)};
    }
}

Outcome askVerification(const QString &reason)
{
    joinApartment();
    try {
        const winrt::hstring message(reason.toStdWString());
        switch (UserConsentVerifier::RequestVerificationAsync(message).get()) {
        case UserConsentVerificationResult::Verified: return Outcome{true, {}};
        case UserConsentVerificationResult::Canceled:
        case UserConsentVerificationResult::RetriesExhausted: return Outcome{false, {}};
        case UserConsentVerificationResult::DeviceNotPresent:
        case UserConsentVerificationResult::NotConfiguredForUser:
            return Outcome{false, QStringLiteral("Windows Hello غير مُعد على هذا الكمبيوتر.")};
        case UserConsentVerificationResult::DisabledByPolicy:
            return Outcome{false, QStringLiteral("Windows Hello معطّل بسياسة هذا الكمبيوتر.")};
        case UserConsentVerificationResult::DeviceBusy:
            return Outcome{false, QStringLiteral("جهاز التحقق مشغول الآن.")};
        }
        return Outcome{false, QStringLiteral("تعذر التحقق عبر Windows Hello.")};
    } catch (const winrt::hresult_error &error) {
        return Outcome{false, QStringLiteral("تعذر فتح Windows Hello: ") + systemReason(error)};
    }
}

} // namespace

QCoro::Task<bool> WindowsHelloService::isSupported()
{
    QFuture<Outcome> asking = QtConcurrent::run(askAvailability);
    const Outcome outcome = co_await asking;
    // A failed question means no prompt to offer.
    co_return outcome.failure.isEmpty() && outcome.answer;
}

QCoro::Task<bool> WindowsHelloService::authenticate(QString reason)
{
    QFuture<Outcome> asking = QtConcurrent::run(askVerification, reason);
    const Outcome outcome = co_await asking;
    if (!outcome.failure.isEmpty())
        throw StateError(outcome.failure);
    co_return outcome.answer;
}

} // namespace varnelo
