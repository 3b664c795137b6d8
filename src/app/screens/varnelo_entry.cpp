/*
 * Stacks three pages, home, loading and welcome, and shows the one the controller's view() names.
 * The constructor connects viewChanged to showView() and also calls it once itself, so the page is
 * right before the first signal comes. Sign-in runs the other way: the welcome screen's success
 * callback calls refresh() on the controller.
 */
#include "screens/varnelo_entry.h"

#include "cloud/varnelo_entry_controller.h"
#include "cloud/varnelo_saas.h"
#include "cloud/varnelo_saas_service.h"
#include "screens/screen_context.h"
#include "screens/welcome_screen.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"

#include <QStackedLayout>
#include <QVBoxLayout>

namespace varnelo {

VarneloEntry::VarneloEntry(
    const ScreenContext &context, VarneloEntryController &controller, QWidget *home, QWidget *parent)
    : QWidget(parent), m_controller(controller), m_pages(new QStackedLayout(this)), m_home(home),
      m_loading(new QWidget(this)), m_progress(new BusyIndicator(40, m_loading))
{
    m_loading->setObjectName(QStringLiteral("entryLoading"));
    auto *centred = new QVBoxLayout(m_loading);
    centred->addWidget(m_progress, 0, Qt::AlignCenter);

    VarneloSaasService *service = controller.service();
    WelcomeScreen::SignIn signIn;
    // Without a service signIn stays empty and googleConfigured is false; the welcome screen then
    // keeps its button disabled, so the empty function is not called.
    if (service)
        signIn = [service] { return service->signInWithGoogle(); };
    const bool googleConfigured = service && service->saas().googleConfigured();
    m_welcome = new WelcomeScreen(
        context, signIn, [&controller] { controller.refresh(); }, googleConfigured, this);

    m_pages->addWidget(m_home);
    m_pages->addWidget(m_loading);
    m_pages->addWidget(m_welcome);
    connect(&controller, &VarneloEntryController::viewChanged, this, &VarneloEntry::showView);
    connect(&context.theme, &ThemeController::themeChanged, this, &VarneloEntry::applyTheme);
    applyTheme(context.theme.theme());
    showView();
}

void VarneloEntry::showView()
{
    switch (m_controller.view()) {
    case VarneloEntryController::View::Home: m_pages->setCurrentWidget(m_home); break;
    case VarneloEntryController::View::Loading: m_pages->setCurrentWidget(m_loading); break;
    case VarneloEntryController::View::Welcome:
        // A tick survives a repeated Welcome while the page already shows, but coming from home or
        // loading clears it.
        if (m_pages->currentWidget() != m_welcome)
            m_welcome->resetAgreement();
        m_pages->setCurrentWidget(m_welcome);
        m_welcome->setFocus();
        break;
    }
}

void VarneloEntry::applyTheme(const Theme &theme)
{
    // The palette's Window colour shows on a plain child widget only when it fills its own
    // background.
    m_loading->setAutoFillBackground(true);
    QPalette palette = m_loading->palette();
    palette.setColor(QPalette::Window, theme.background);
    m_loading->setPalette(palette);
    m_progress->setColor(theme.primary);
}

} // namespace varnelo
