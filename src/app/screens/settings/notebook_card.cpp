/*
 * Puts two switches in one frame and ties each to a setting kept in the application state. A
 * toggle starts a coroutine that asks the state to store the new value and reports a failure in
 * the message bar. The opposite direction goes through refresh(), which copies the state's values
 * back into the switches once the base class's start() has run.
 */
#include "screens/settings/notebook_card.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "screens/screen_context.h"
#include "widgets/toggle_switch.h"

#include <QFrame>
#include <QLayout>
#include <QPointer>

namespace varnelo {

namespace settings {
namespace {

QCoro::Task<> setContinuousNotebook(const ScreenContext &context, QWidget *parent, bool on)
{
    // The page may be destroyed while the store is awaited; the guard then turns null and tell()
    // shows nothing. `context` is held by reference and has to outlive the coroutine.
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setContinuousNotebook(on);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ الإعداد: ") + error.message());
    }
}

QCoro::Task<> setDarkMode(const ScreenContext &context, QWidget *parent, bool on)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setDarkMode(on);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حفظ الإعداد: ") + error.message());
    }
}

} // namespace
} // namespace settings

NotebookCard::NotebookCard(const ScreenContext &context, QWidget *page)
    : SettingsCard(context, page, QStringLiteral("الدفتر والكتابة"))
{
    QFrame *card = addFrame();
    // Created without a parent: switchRow() puts the switch under its row, which then owns it.
    m_continuous = new ToggleSwitch;
    m_continuous->setObjectName(QStringLiteral("continuousNotebook"));
    card->layout()->addWidget(switchRow(card, QStringLiteral(":/icons/settings/continuous.svg"),
        QStringLiteral("دفتر متصل بالتمرير"), QString(), m_continuous));
    // `this->page()` is spelled out because the constructor's parameter `page` hides the method of
    // that name. The returned task is not awaited; the coroutine carries on by itself and handles
    // its AppError inside.
    connect(m_continuous, &ToggleSwitch::toggled, this,
        [this](bool on) { settings::setContinuousNotebook(m_context, this->page(), on); });
    m_dark = new ToggleSwitch;
    m_dark->setObjectName(QStringLiteral("darkMode"));
    card->layout()->addWidget(switchRow(
        card, QStringLiteral(":/icons/settings/dark_mode.svg"), QStringLiteral("الوضع الداكن"), QString(), m_dark));
    connect(
        m_dark, &ToggleSwitch::toggled, this, [this](bool on) { settings::setDarkMode(m_context, this->page(), on); });
}

void NotebookCard::refresh()
{
    m_continuous->showState(m_context.state.continuousNotebook());
    m_dark->showState(m_context.state.darkMode());
}

void NotebookCard::applyTheme(const Theme &theme)
{
    // The base class recolours only the icons, so each switch added to this card needs its own
    // call here.
    SettingsCard::applyTheme(theme);
    m_continuous->applyTheme(theme);
    m_dark->applyTheme(theme);
}

} // namespace varnelo
