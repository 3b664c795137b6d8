#pragma once

#include <QCoro/QCoroTask>
#include <QWidget>

#include <functional>

class QCheckBox;
class QLabel;
class QPushButton;

namespace varnelo {

class BusyIndicator;
struct ScreenContext;
struct Theme;

// What signed-out users see: the program's promise, the agreement to the terms and the privacy
// policy, and the button that signs in with Google through the browser. `signIn` fails with an
// AppError whose message is shown; after a sign-in `signedIn` runs (the entry gate's refresh).
class WelcomeScreen : public QWidget {
    Q_OBJECT
public:
    using SignIn = std::function<QCoro::Task<>()>;

    WelcomeScreen(const ScreenContext &context, SignIn signIn, std::function<void()> signedIn, bool googleConfigured,
        QWidget *parent = nullptr);
    bool busy() const { return m_busy; }
    // Unticks the agreement: each time the screen comes back (after a sign-out) it is asked anew.
    void resetAgreement();

protected:
    // Enter continues with Google, as the button does.
    void keyPressEvent(QKeyEvent *event) override;

private:
    QCoro::Task<> continueWithGoogle();
    void setBusy(bool busy);
    void applyTheme(const Theme &theme);

    const ScreenContext &m_context;
    SignIn m_signIn;
    std::function<void()> m_signedIn;
    bool m_googleConfigured;
    bool m_busy = false;
    QCheckBox *m_agreement;
    QLabel *m_agreementText;
    QPushButton *m_continue;
    QLabel *m_continueText;
    BusyIndicator *m_progress;
    QLabel *m_setupError;
    QList<QPair<QLabel *, QString>> m_icons;
};

} // namespace varnelo
