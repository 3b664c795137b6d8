/*
 * Lets the user edit the app's palette, primary colour and ink colour, with a preview of the
 * result. The widgets' signals start small coroutines that ask where needed, write to the app
 * state and show a message if the write fails. The handlers leave the widgets alone: refresh()
 * reads the state and brings the palette, the switch and the preview in line with it. Colours
 * chosen by the user thus come from the state, while applyTheme() passes on the look of the
 * surrounding theme.
 */
#include "screens/settings/appearance_card.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/color_setting.h"
#include "screens/screen_context.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/color_code_dialog.h"
#include "widgets/color_palette_view.h"
#include "widgets/common.h"
#include "widgets/toggle_switch.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace settings {
namespace {

QCoro::Task<> pickPrimaryColor(const ScreenContext &context, QWidget *parent, QColor color)
{
    // The page may close while the colour is being stored; the guard lets the failure message be
    // given a null pointer rather than a dangling one.
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setPrimaryColor(color);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير اللون: ") + error.message());
    }
}

QCoro::Task<> removePaletteColor(const ScreenContext &context, QWidget *parent, QColor color)
{
    QPointer<QWidget> guard(parent);
    // Both refusals come before the question, so the user is not asked to confirm a removal that
    // cannot happen. The built-in colours are refused whatever the size of the palette.
    if (AppState::isDefaultPaletteColor(color)) {
        tell(context, guard, QStringLiteral("الألوان الافتراضية ثابتة ولا يمكن حذفها."));
        co_return;
    }
    // At least three colours must remain: with four, one may go and three are left; with three,
    // the removal is refused.
    if (context.state.palette().size() <= 3) {
        tell(context, guard, QStringLiteral("أضف لونًا آخر قبل حذف هذا اللون."));
        co_return;
    }
    auto confirm = confirmAction(parent, context.theme.theme(), QStringLiteral("حذف هذا اللون؟"),
        QStringLiteral("سيُزال اللون من قائمة الاختيار."), QStringLiteral("حذف"));
    const bool confirmed = co_await std::move(confirm);
    // Checked after the wait, since the page can be destroyed while the question is open; a
    // refusal ends here too, with no message.
    if (!guard || !confirmed)
        co_return;
    try {
        auto remove = context.state.removeCustomColor(color);
        co_await std::move(remove);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر حذف اللون: ") + error.message());
    }
}

QCoro::Task<> addPaletteColor(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showColorCodeDialog(parent, context.theme.theme(), QStringLiteral("إضافة لون للتطبيق"));
    const std::optional<QColor> color = co_await std::move(dialog);
    // An empty optional means that the dialog ended without a colour, so nothing is stored.
    if (!guard || !color)
        co_return;
    try {
        auto add = context.state.addCustomColor(*color);
        co_await std::move(add);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر إضافة اللون: ") + error.message());
    }
}

QCoro::Task<> chooseInkColor(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    auto dialog = showColorCodeDialog(parent, context.theme.theme(), QStringLiteral("لون النص والأيقونات"));
    const std::optional<QColor> color = co_await std::move(dialog);
    if (!guard || !color)
        co_return;
    try {
        // Picking an ink colour by hand also turns the automatic contrast off; otherwise the rule
        // would go on deciding the ink instead of the choice.
        auto store = context.state.setInkColor(*color, false);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير لون النص: ") + error.message());
    }
}

QCoro::Task<> setAutomaticInk(const ScreenContext &context, QWidget *parent, bool automatic)
{
    QPointer<QWidget> guard(parent);
    // The colour the user chose stays stored under the automatic rule and comes back with it off.
    const QColor chosen = colorFromSetting(
        context.state.settings().value(QStringLiteral("ink_color")), QColor::fromRgba(AppState::kDefaultInk));
    try {
        // Both values go in one call. Switching the rule on therefore writes the chosen colour
        // back along with true, and switching it off writes the same colour with false. The colour
        // is read from the setting and not from inkColor(), which is the ink in effect.
        auto store = context.state.setInkColor(chosen, automatic);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير التباين: ") + error.message());
    }
}

} // namespace
} // namespace settings

AppearanceCard::AppearanceCard(const ScreenContext &context, QWidget *page)
    : SettingsCard(context, page, QStringLiteral("ألوان التطبيق"))
{
    QFrame *card = addFrame();
    // The cast is unchecked: it relies on addFrame() giving the frame a QVBoxLayout, and another
    // kind of layout there would make it undefined behaviour.
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    m_palette = new ColorPaletteView(card);
    m_palette->setObjectName(QStringLiteral("palette"));
    m_palette->setAccessibleName(QStringLiteral("ألوان التطبيق"));
    layout->addWidget(m_palette);
    // The three palette signals pass the page, not this card, as the parent for dialogs and the
    // guard for messages. The tasks are not kept; each runs to its end by itself.
    connect(m_palette, &ColorPaletteView::colorPicked, this,
        [this](QColor color) { settings::pickPrimaryColor(m_context, this->page(), color); });
    connect(m_palette, &ColorPaletteView::removeRequested, this,
        [this](QColor color) { settings::removePaletteColor(m_context, this->page(), color); });
    connect(m_palette, &ColorPaletteView::addRequested, this,
        [this] { settings::addPaletteColor(m_context, this->page()); });

    auto *inkRow = new QHBoxLayout;
    inkRow->setSpacing(Spacing::m);
    inkRow->addWidget(addIcon(card, QStringLiteral(":/icons/settings/ink.svg")));
    inkRow->addWidget(
        settings::textLabel(QStringLiteral("لون النص والأيقونات فوق اللون الرئيسي"), "rowTitle", card), 1);
    auto *choose = tonalButton(QStringLiteral("اختيار لون"), QStringLiteral("inkColor"), card);
    connect(choose, &QPushButton::clicked, this, [this] { settings::chooseInkColor(m_context, this->page()); });
    inkRow->addWidget(choose);
    layout->addLayout(inkRow);

    m_automaticInk = new ToggleSwitch;
    m_automaticInk->setObjectName(QStringLiteral("automaticInk"));
    layout->addWidget(switchRow(card, QStringLiteral(":/icons/settings/contrast.svg"), QStringLiteral("تباين تلقائي"),
        QStringLiteral("يختار الأبيض أو الداكن حسب وضوح اللون"), m_automaticInk));
    connect(m_automaticInk, &ToggleSwitch::toggled, this,
        [this](bool on) { settings::setAutomaticInk(m_context, this->page(), on); });

    m_preview = new QFrame(card);
    // refresh() selects the frame by this name in its style sheet, so the two must be changed
    // together, as must "previewText" below.
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumHeight(52);
    auto *preview = new QHBoxLayout(m_preview);
    preview->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::s);
    m_previewIcon = new QLabel(m_preview);
    // The fixed size also decides how large refresh() draws the icon.
    m_previewIcon->setFixedSize(22, 22);
    m_previewIcon->setAlignment(Qt::AlignCenter);
    preview->addWidget(m_previewIcon);
    m_previewText = settings::textLabel(QStringLiteral("معاينة الأزرار والنص"), "previewText", m_preview);
    preview->addWidget(m_previewText, 1);
    layout->addWidget(m_preview);
}

void AppearanceCard::refresh()
{
    const AppState &state = m_context.state;
    m_palette->setPalette(state.palette(), state.primaryColor(), state.inkColor());
    m_automaticInk->showState(state.automaticInk());
    // The style is rebuilt whole from the state each time. A red primary with white ink gives a
    // background of #ff0000 and a text colour of #ffffff, since name() writes the colour as
    // #rrggbb without its alpha. The selectors name the objects, so the background does not spread
    // to the labels inside the frame.
    m_preview->setStyleSheet(QStringLiteral("QFrame#preview { background: %1; border-radius: %2px; }"
                                            "QLabel#previewText { color: %3; font-weight: bold; }")
                                 .arg(state.primaryColor().name())
                                 .arg(Radius::field)
                                 .arg(state.inkColor().name()));
    // A style sheet's text colour does not recolour a pixmap, so the icon is tinted separately
    // with the same ink, at the label's 22 by 22 pixels.
    m_previewIcon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/settings/palette.svg"), state.inkColor()).pixmap(m_previewIcon->size()));
}

void AppearanceCard::applyTheme(const Theme &theme)
{
    // The base class handles the shared parts of the card; the palette and the switch are then
    // given the theme explicitly. The preview is left out because its colours come from the state
    // in refresh().
    SettingsCard::applyTheme(theme);
    m_palette->applyTheme(theme);
    m_automaticInk->applyTheme(theme);
}

} // namespace varnelo
