/*
 * Lets the user choose the application's font family, import a font file and set the text size, in
 * two frames. User actions start coroutines that store the choice through the application state
 * and report an AppError in a message. The way back is refresh(), which fills the controls from
 * the state with their signals blocked. The size travels as a slider step in the control and as a
 * scale in the state; fontScaleStep() and the slider's handler convert between them.
 */
#include "screens/settings/font_card.h"

#include "app_state/app_state.h"
#include "async/on_worker_thread.h"
#include "models/app_error.h"
#include "platform/bounded_read.h"
#include "platform/file_picker.h"
#include "screens/screen_context.h"
#include "ui/theme.h"
#include "widgets/common.h"

#include <QComboBox>
#include <QCoroTask>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace varnelo {

namespace {

// Item data marking the imported font's entry. It is not a family to store: the combo box handler
// ignores it, since picking that entry changes nothing.
const QString kCustomFont = QStringLiteral("__custom__");

struct FontChoice {
    const char16_t *label;
    // Carried as the combo box item's data, and handed to the state as it stands when the user
    // picks the entry.
    const char *family;
};
const FontChoice kFontChoices[] = {
    {u"نسخ عربي مرفق", "NotoNaskhArabic"},
    {u"خط النظام البسيط", "sans-serif"},
    {u"خط النظام المزخرف", "serif"},
    {u"خط ثابت العرض", "monospace"},
};

} // namespace

namespace settings {
namespace {

QCoro::Task<> chooseFontFamily(const ScreenContext &context, QWidget *parent, QString family)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setSystemFont(family);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير الخط: ") + error.message());
    }
}

// Reads the chosen file on a worker thread and passes its bytes with the extension to the state.
// Cancelling the chooser ends it without a message.
QCoro::Task<> importFont(const ScreenContext &context, QWidget *parent)
{
    QPointer<QWidget> guard(parent);
    const std::optional<QString> path = context.documents.files.openFile(
        QStringLiteral("اختر ملف الخط من الكمبيوتر"), {QStringLiteral("ملفات الخطوط (*.ttf *.otf)")});
    if (!guard || !path)
        co_return;
    const QFileInfo file(*path);
    // suffix() is what follows the last dot, so "My.Font.OTF" gives "otf". A name without a suffix
    // is treated as "ttf".
    QString extension = file.suffix().toLower();
    if (extension.isEmpty())
        extension = QStringLiteral("ttf");
    try {
        // A font file is small; anything larger than this is not one.
        constexpr qsizetype kMaxFontBytes = 64 * 1024 * 1024;
        auto read = onWorkerThread([path = *path] { return readFileBounded(path, kMaxFontBytes); });
        QByteArray bytes = co_await std::move(read);
        // If the page was closed while the file was being read, the font is not applied.
        if (!guard)
            co_return;
        auto import = context.state.importFontBytes(std::move(bytes), extension);
        co_await std::move(import);
        tell(context, guard, QStringLiteral("تم تطبيق الخط %1 على التطبيق.").arg(file.fileName()));
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تحميل الخط: ") + error.message());
    }
}

QCoro::Task<> setFontScale(const ScreenContext &context, QWidget *parent, double scale)
{
    QPointer<QWidget> guard(parent);
    try {
        auto store = context.state.setFontScale(scale);
        co_await std::move(store);
    } catch (const AppError &error) {
        tell(context, guard, QStringLiteral("تعذر تغيير حجم الخط: ") + error.message());
    }
}

} // namespace
} // namespace settings

FontCard::FontCard(const ScreenContext &context, QWidget *page) : SettingsCard(context, page)
{
    QFrame *card = addFrame();
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::m);
    header->addWidget(addIcon(card, QStringLiteral(":/icons/settings/font.svg")));
    header->addWidget(settings::textLabel(QStringLiteral("خط التطبيق"), "rowTitle", card), 1);
    m_fontName = settings::textLabel(QString(), "rowSubtitle", card);
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontName->setWordWrap(false);
    header->addWidget(m_fontName);
    layout->addLayout(header);
    m_fontFamily = new QComboBox(card);
    m_fontFamily->setObjectName(QStringLiteral("fontFamily"));
    m_fontFamily->setAccessibleName(QStringLiteral("خط التطبيق"));
    layout->addWidget(m_fontFamily);
    // activated comes only from the user's own choice, not from setCurrentIndex(), so filling the
    // list in refresh() does not store anything. Choosing the family already in use is ignored
    // too.
    connect(m_fontFamily, &QComboBox::activated, this, [this](int index) {
        const QString family = m_fontFamily->itemData(index).toString();
        if (family != kCustomFont && family != m_context.state.fontFamily())
            settings::chooseFontFamily(m_context, this->page(), family);
    });
    auto *import
        = tonalButton(QStringLiteral("إضافة خط من الكمبيوتر (TTF أو OTF)"), QStringLiteral("importFont"), card);
    connect(import, &QPushButton::clicked, this, [this] { settings::importFont(m_context, this->page()); });
    layout->addWidget(import);

    QFrame *sizeCard = addFrame();
    auto *sizeLayout = static_cast<QVBoxLayout *>(sizeCard->layout());
    auto *sizeHeader = new QHBoxLayout;
    sizeHeader->setSpacing(Spacing::m);
    sizeHeader->addWidget(addIcon(sizeCard, QStringLiteral(":/icons/settings/text_size.svg")));
    sizeHeader->addWidget(settings::textLabel(QStringLiteral("حجم خط التطبيق بالكامل"), "rowTitle", sizeCard), 1);
    m_fontScaleValue = settings::textLabel(QString(), "rowValue", sizeCard);
    m_fontScaleValue->setObjectName(QStringLiteral("fontScaleValue"));
    m_fontScaleValue->setWordWrap(false);
    sizeHeader->addWidget(m_fontScaleValue);
    sizeLayout->addLayout(sizeHeader);
    sizeLayout->addWidget(settings::textLabel(
        QStringLiteral("يُطبّق على جميع أقسام التطبيق مع بقاء تخطيط الجدول ثابتًا."), "rowSubtitle", sizeCard));
    auto *slider = new QHBoxLayout;
    auto *small = settings::textLabel(QStringLiteral("أ"), "smallLetter", sizeCard);
    auto *large = settings::textLabel(QStringLiteral("أ"), "largeLetter", sizeCard);
    m_fontScale = new QSlider(Qt::Horizontal, sizeCard);
    m_fontScale->setObjectName(QStringLiteral("fontScale"));
    m_fontScale->setAccessibleName(QStringLiteral("حجم خط التطبيق بالكامل"));
    // Both ends count, so 10 steps give 11 positions.
    m_fontScale->setRange(0, kScaleSteps);
    m_fontScale->setPageStep(1);
    slider->addWidget(small);
    slider->addWidget(m_fontScale, 1);
    slider->addWidget(large);
    sizeLayout->addLayout(slider);
    // The handler also runs while the handle is dragged. The label follows at once, but the scale
    // is stored only when the stored one belongs to another step. Step 5 of 10, for example, gives
    // the scale halfway between the minimum and the maximum.
    connect(m_fontScale, &QSlider::valueChanged, this, [this](int step) {
        const double scale
            = AppState::kMinFontScale + step * (AppState::kMaxFontScale - AppState::kMinFontScale) / kScaleSteps;
        m_fontScaleValue->setText(fontScaleLabel(scale));
        if (fontScaleStep(m_context.state.fontScale()) != step)
            settings::setFontScale(m_context, this->page(), scale);
    });
}

// Turns a scale into the nearest step, the inverse of the slider handler's formula. A scale 34% of
// the way up the range gives 3.4 and so step 3; one outside the range lands on step 0 or
// kScaleSteps.
int FontCard::fontScaleStep(double scale)
{
    const double held = std::clamp(scale, AppState::kMinFontScale, AppState::kMaxFontScale);
    return int(std::lround(
        (held - AppState::kMinFontScale) / (AppState::kMaxFontScale - AppState::kMinFontScale) * kScaleSteps));
}

QString FontCard::fontScaleLabel(double scale)
{
    const double held = std::clamp(scale, AppState::kMinFontScale, AppState::kMaxFontScale);
    // Rounding matters here: 1.15 * 100 comes out just under 115 in floating point, and cutting it
    // off would show 114%.
    return QStringLiteral("%1%").arg(std::lround(held * 100));
}

QString FontCard::fontName(const QString &family, bool customFont)
{
    // An imported font wins over the family. A family not recognised below falls through to the
    // bundled Naskh.
    if (customFont)
        return QStringLiteral("خط مخصص");
    if (family == QLatin1String("sans-serif"))
        return QStringLiteral("خط النظام البسيط");
    if (family == QLatin1String("serif"))
        return QStringLiteral("خط النظام المزخرف");
    if (family == QLatin1String("monospace"))
        return QStringLiteral("خط ثابت العرض");
    return QStringLiteral("نسخ عربي");
}

void FontCard::refresh()
{
    const AppState &state = m_context.state;
    const bool customFont = state.customFontPath().has_value();
    m_fontName->setText(fontName(state.fontFamily(), customFont));
    {
        const QSignalBlocker quiet(m_fontFamily);
        m_fontFamily->clear();
        for (const FontChoice &choice : kFontChoices)
            m_fontFamily->addItem(QString::fromUtf16(choice.label), QString::fromLatin1(choice.family));
        if (customFont)
            m_fontFamily->addItem(QStringLiteral("خط مخصص"), kCustomFont);
        // With an imported font whose family is not in the list, the last entry is selected: four
        // choices plus the custom one make index 4. Without one, an unknown family falls back to
        // the first entry.
        int current = m_fontFamily->findData(state.fontFamily());
        if (current < 0)
            current = customFont ? m_fontFamily->count() - 1 : 0;
        m_fontFamily->setCurrentIndex(current);
    }
    // While the user holds the handle, a refresh must not pull it back to the stored step.
    // Otherwise the signals are blocked, so moving the slider here does not run the handler meant
    // for the user's moves.
    if (!m_fontScale->isSliderDown()) {
        const QSignalBlocker quiet(m_fontScale);
        m_fontScale->setValue(fontScaleStep(state.fontScale()));
    }
    // Taken from the stored scale rather than the step, so a scale between two steps shows its own
    // percentage.
    m_fontScaleValue->setText(fontScaleLabel(state.fontScale()));
}

} // namespace varnelo
