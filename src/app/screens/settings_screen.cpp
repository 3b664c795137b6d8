#include "screens/settings_screen.h"

#include "app_state/app_state.h"
#include "cloud/varnelo_saas_service.h"
#include "models/app_error.h"
#include "models/color_code.h"
#include "models/currency_option.h"
#include "platform/biometric_service.h"
#include "platform/url_launcher.h"
#include "screens/app_lock_settings.h"
#include "screens/screen_context.h"
#include "screens/settings_actions.h"
#include "ui/message_bar.h"
#include "ui/navigator.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/color_palette_view.h"
#include "widgets/common.h"
#include "widgets/open_row.h"
#include "widgets/toggle_switch.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

namespace varnelo {

namespace {

constexpr int kSidePanelGap = 284; // from the column's start to the panel's left edge
constexpr int kSidePanelTop = 20;
const QString kCustomFont = QStringLiteral("__custom__");

struct FontChoice {
    const char16_t *label;
    const char *family;
};
const FontChoice kFontChoices[] = {
    {u"نسخ عربي مرفق", "NotoNaskhArabic"},
    {u"خط النظام البسيط", "sans-serif"},
    {u"خط النظام المزخرف", "serif"},
    {u"خط ثابت العرض", "monospace"},
};

struct InformationEntry {
    InformationPage page;
    const char16_t *title;
    const char16_t *subtitle;
    const char *icon;
};
const InformationEntry kInformation[] = {
    {InformationPage::terms, u"بنود الاستخدام", u"اقرأ شروط استخدام فارنيلو", ":/icons/settings/terms.svg"},
    {InformationPage::about, u"عن التطبيق", u"تعرّف على فارنيلو ومزاياه", ":/icons/settings/info.svg"},
    {InformationPage::contact, u"تواصل معنا", u"تواصل مع إدارة فارنيلو", ":/icons/settings/contact.svg"},
    {InformationPage::developer, u"عن المطوّر", u"نبذة ومعلومات التواصل", ":/icons/settings/developer.svg"},
};

struct SocialLink {
    const char16_t *label;
    const char *icon;
    const char *address;
};
const SocialLink kSocialLinks[] = {
    {u"موقع فارنيلو", ":/icons/settings/globe.svg", "https://varnelo.app"},
    {u"فيسبوك", ":/icons/settings/people.svg", "https://www.facebook.com/varnelo.app"},
    {u"يوتيوب", ":/icons/settings/video.svg", "https://www.youtube.com/@varnelo"},
    {u"واتساب", ":/icons/social/whatsapp.svg", "https://varnelo.app/whatsapp"},
};

// Hands the wheel over a drop-down or slider without the focus to the page, which scrolls:
// turning the wheel to read the settings must not change the font on the way.
class WheelToPage : public QObject {
public:
    WheelToPage(QWidget *page, QObject *parent) : QObject(parent), m_page(page) { }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *control = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Wheel || !control || control->hasFocus())
            return false;
        QCoreApplication::sendEvent(m_page, event);
        return true;
    }

private:
    QWidget *m_page;
};

// A currency of the list: it takes the focus and offers, in its context menu (or with Delete),
// what can be done with it; a click does nothing, so no stray click changes the default currency.
class CurrencyRow : public QFrame {
public:
    std::function<void()> makeDefault; // none for the default currency
    std::function<void()> remove; // none for the built-in currencies

    explicit CurrencyRow(QWidget *parent) : QFrame(parent) { setFocusPolicy(Qt::StrongFocus); }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() == Qt::Key_Delete && remove) {
            remove();
            return;
        }
        QFrame::keyPressEvent(event);
    }
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        if (!makeDefault && !remove)
            return;
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        if (makeDefault)
            menu->addAction(QStringLiteral("اجعلها العملة الأساسية"), this, [this] { makeDefault(); });
        if (remove)
            menu->addAction(QStringLiteral("حذف العملة"), this, [this] { remove(); });
        menu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
    }
};

QLabel *textLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

QPushButton *tonalButton(const QString &text, const QString &name, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setObjectName(name);
    button->setProperty("tonal", true);
    button->setCursor(Qt::PointingHandCursor);
    button->setAutoDefault(false);
    return button;
}

} // namespace

SettingsScreen::SettingsScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_scroll(new QScrollArea(this))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto *content = new QWidget;
    content->setObjectName(QStringLiteral("screen"));
    auto *centred = new QHBoxLayout(content);
    centred->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::xl);
    auto *columnWidget = new QWidget(content);
    columnWidget->setMaximumWidth(kColumnWidth);
    auto *column = new QVBoxLayout(columnWidget);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(Spacing::s);
    centred->addWidget(columnWidget);
    m_scroll->setWidget(content);
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_scroll);

    buildColors(column);
    buildProtection(column);
    buildNotebook(column);
    buildFonts(column);
    buildCurrencies(column);
    buildBackups(column);
    buildInformation(column);

    column->addSpacing(Spacing::m);
    auto *share = new QPushButton(QStringLiteral("شارك فارنيلو مع أصحابك"), columnWidget);
    share->setObjectName(QStringLiteral("filled"));
    share->setAccessibleName(share->text());
    share->setAutoDefault(false);
    share->setCursor(Qt::PointingHandCursor);
    connect(share, &QPushButton::clicked, this, [this] { settings::shareApp(m_context, this); });
    column->addWidget(share);
    m_shareButton = share;

    // Sign-out (and, with the account deletion, its button beside it) while a cloud account is signed in.
    m_accountActions = new QWidget(columnWidget);
    m_accountActions->setObjectName(QStringLiteral("accountActions"));
    m_accountActions->hide();
    auto *accountRow = new QHBoxLayout(m_accountActions);
    accountRow->setContentsMargins(0, 0, 0, 0);
    auto *signOut = tonalButton(QStringLiteral("تسجيل الخروج"), QStringLiteral("signOut"), m_accountActions);
    connect(signOut, &QPushButton::clicked, this, [this] { settings::signOut(m_context, this); });
    accountRow->addWidget(signOut);
    column->addWidget(m_accountActions);
    if (m_context.cloud)
        connect(m_context.cloud, &VarneloSaasService::authStateChanged, this, &SettingsScreen::refresh);

    auto *footer = textLabel(QStringLiteral("فارنيلو"), "footer", columnWidget);
    footer->setAlignment(Qt::AlignCenter);
    column->addSpacing(Spacing::m);
    column->addWidget(footer);
    column->addStretch();

    buildSidePanel();

    auto *wheel = new WheelToPage(m_scroll->viewport(), this);
    for (QWidget *control : {static_cast<QWidget *>(m_fontFamily), static_cast<QWidget *>(m_fontScale)}) {
        control->setFocusPolicy(Qt::StrongFocus);
        control->installEventFilter(wheel);
    }

    connect(&m_context.state, &AppState::changed, this, &SettingsScreen::refresh);
    connect(&m_context.theme, &ThemeController::themeChanged, this, &SettingsScreen::applyTheme);
    applyTheme(m_context.theme.theme());
    refresh();
    readWindowsHelloSupport();
}

QFrame *SettingsScreen::addCard(QVBoxLayout *column, const QString &sectionTitle)
{
    if (!sectionTitle.isEmpty()) {
        column->addSpacing(Spacing::s);
        column->addWidget(textLabel(sectionTitle, "sectionTitle", column->parentWidget()));
    }
    auto *card = new QFrame(column->parentWidget());
    card->setObjectName(QStringLiteral("settingsCard"));
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    layout->setSpacing(Spacing::m);
    column->addWidget(card);
    return card;
}

QLabel *SettingsScreen::addIcon(QWidget *parent, const QString &resource, int size, bool onPrimary)
{
    auto *label = new QLabel(parent);
    label->setFixedSize(size, size);
    label->setAlignment(Qt::AlignCenter);
    m_icons.append({label, resource, onPrimary});
    return label;
}

QWidget *SettingsScreen::switchRow(QWidget *parent, const QString &icon, const QString &title, const QString &subtitle,
    ToggleSwitch *toggle, QLabel **subtitleLabel, QLabel **iconLabel)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(Spacing::m);
    QLabel *iconWidget = addIcon(row, icon);
    layout->addWidget(iconWidget, 0, Qt::AlignTop);
    auto *texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(textLabel(title, "rowTitle", row));
    QLabel *second = textLabel(subtitle, "rowSubtitle", row);
    second->setVisible(!subtitle.isEmpty());
    texts->addWidget(second);
    layout->addLayout(texts, 1);
    toggle->setParent(row);
    toggle->setAccessibleName(title);
    layout->addWidget(toggle, 0, Qt::AlignVCenter);
    if (subtitleLabel)
        *subtitleLabel = second;
    if (iconLabel)
        *iconLabel = iconWidget;
    return row;
}

void SettingsScreen::buildColors(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QStringLiteral("ألوان التطبيق"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    m_palette = new ColorPaletteView(card);
    m_palette->setObjectName(QStringLiteral("palette"));
    m_palette->setAccessibleName(QStringLiteral("ألوان التطبيق"));
    layout->addWidget(m_palette);
    connect(m_palette, &ColorPaletteView::colorPicked, this,
        [this](QColor color) { settings::pickPrimaryColor(m_context, this, color); });
    connect(m_palette, &ColorPaletteView::removeRequested, this,
        [this](QColor color) { settings::removePaletteColor(m_context, this, color); });
    connect(m_palette, &ColorPaletteView::addRequested, this, [this] { settings::addPaletteColor(m_context, this); });

    auto *inkRow = new QHBoxLayout;
    inkRow->setSpacing(Spacing::m);
    inkRow->addWidget(addIcon(card, QStringLiteral(":/icons/settings/ink.svg")));
    inkRow->addWidget(textLabel(QStringLiteral("لون النص والأيقونات فوق اللون الرئيسي"), "rowTitle", card), 1);
    auto *choose = tonalButton(QStringLiteral("اختيار لون"), QStringLiteral("inkColor"), card);
    connect(choose, &QPushButton::clicked, this, [this] { settings::chooseInkColor(m_context, this); });
    inkRow->addWidget(choose);
    layout->addLayout(inkRow);

    m_automaticInk = new ToggleSwitch;
    m_automaticInk->setObjectName(QStringLiteral("automaticInk"));
    layout->addWidget(switchRow(card, QStringLiteral(":/icons/settings/contrast.svg"), QStringLiteral("تباين تلقائي"),
        QStringLiteral("يختار الأبيض أو الداكن حسب وضوح اللون"), m_automaticInk));
    connect(m_automaticInk, &ToggleSwitch::toggled, this,
        [this](bool on) { settings::setAutomaticInk(m_context, this, on); });

    m_preview = new QFrame(card);
    m_preview->setObjectName(QStringLiteral("preview"));
    m_preview->setMinimumHeight(52);
    auto *preview = new QHBoxLayout(m_preview);
    preview->setContentsMargins(Spacing::l, Spacing::s, Spacing::l, Spacing::s);
    preview->addWidget(addIcon(m_preview, QStringLiteral(":/icons/settings/palette.svg"), 22, true));
    m_previewText = textLabel(QStringLiteral("معاينة الأزرار والنص"), "previewText", m_preview);
    preview->addWidget(m_previewText, 1);
    layout->addWidget(m_preview);
}

void SettingsScreen::buildProtection(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QStringLiteral("الحماية والخصوصية"));
    m_lock = new ToggleSwitch;
    m_lock->setObjectName(QStringLiteral("appLock"));
    card->layout()->addWidget(switchRow(card, QStringLiteral(":/icons/settings/pin.svg"),
        QStringLiteral("قفل التطبيق بالبصمة أو رمز PIN"), QString(), m_lock, &m_lockSubtitle, &m_lockIcon));
    connect(m_lock, &ToggleSwitch::toggled, this, [this](bool on) { switchLock(on); });
}

void SettingsScreen::buildNotebook(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QStringLiteral("الدفتر والكتابة"));
    m_continuous = new ToggleSwitch;
    m_continuous->setObjectName(QStringLiteral("continuousNotebook"));
    card->layout()->addWidget(switchRow(card, QStringLiteral(":/icons/settings/continuous.svg"),
        QStringLiteral("دفتر متصل بالتمرير"), QString(), m_continuous));
    connect(m_continuous, &ToggleSwitch::toggled, this,
        [this](bool on) { settings::setContinuousNotebook(m_context, this, on); });
    m_dark = new ToggleSwitch;
    m_dark->setObjectName(QStringLiteral("darkMode"));
    card->layout()->addWidget(switchRow(
        card, QStringLiteral(":/icons/settings/dark_mode.svg"), QStringLiteral("الوضع الداكن"), QString(), m_dark));
    connect(m_dark, &ToggleSwitch::toggled, this, [this](bool on) { settings::setDarkMode(m_context, this, on); });
}

void SettingsScreen::buildFonts(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QString());
    column->insertSpacing(column->indexOf(card), Spacing::s);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::m);
    header->addWidget(addIcon(card, QStringLiteral(":/icons/settings/font.svg")));
    header->addWidget(textLabel(QStringLiteral("خط التطبيق"), "rowTitle", card), 1);
    m_fontName = textLabel(QString(), "rowSubtitle", card);
    m_fontName->setObjectName(QStringLiteral("fontName"));
    m_fontName->setWordWrap(false);
    header->addWidget(m_fontName);
    layout->addLayout(header);
    m_fontFamily = new QComboBox(card);
    m_fontFamily->setObjectName(QStringLiteral("fontFamily"));
    m_fontFamily->setAccessibleName(QStringLiteral("خط التطبيق"));
    layout->addWidget(m_fontFamily);
    connect(m_fontFamily, &QComboBox::activated, this, [this](int index) {
        const QString family = m_fontFamily->itemData(index).toString();
        if (family != kCustomFont && family != m_context.state.fontFamily())
            settings::chooseFontFamily(m_context, this, family);
    });
    auto *import
        = tonalButton(QStringLiteral("إضافة خط من الكمبيوتر (TTF أو OTF)"), QStringLiteral("importFont"), card);
    connect(import, &QPushButton::clicked, this, [this] { settings::importFont(m_context, this); });
    layout->addWidget(import);

    QFrame *sizeCard = addCard(column, QString());
    auto *sizeLayout = static_cast<QVBoxLayout *>(sizeCard->layout());
    auto *sizeHeader = new QHBoxLayout;
    sizeHeader->setSpacing(Spacing::m);
    sizeHeader->addWidget(addIcon(sizeCard, QStringLiteral(":/icons/settings/text_size.svg")));
    sizeHeader->addWidget(textLabel(QStringLiteral("حجم خط التطبيق بالكامل"), "rowTitle", sizeCard), 1);
    m_fontScaleValue = textLabel(QString(), "rowValue", sizeCard);
    m_fontScaleValue->setObjectName(QStringLiteral("fontScaleValue"));
    m_fontScaleValue->setWordWrap(false);
    sizeHeader->addWidget(m_fontScaleValue);
    sizeLayout->addLayout(sizeHeader);
    sizeLayout->addWidget(
        textLabel(QStringLiteral("يُطبّق على جميع أقسام التطبيق مع بقاء تخطيط الجدول ثابتًا."), "rowSubtitle", sizeCard));
    auto *slider = new QHBoxLayout;
    auto *small = textLabel(QStringLiteral("أ"), "smallLetter", sizeCard);
    auto *large = textLabel(QStringLiteral("أ"), "largeLetter", sizeCard);
    m_fontScale = new QSlider(Qt::Horizontal, sizeCard);
    m_fontScale->setObjectName(QStringLiteral("fontScale"));
    m_fontScale->setAccessibleName(QStringLiteral("حجم خط التطبيق بالكامل"));
    m_fontScale->setRange(0, kFontScaleSteps);
    m_fontScale->setPageStep(1);
    slider->addWidget(small);
    slider->addWidget(m_fontScale, 1);
    slider->addWidget(large);
    sizeLayout->addLayout(slider);
    connect(m_fontScale, &QSlider::valueChanged, this, [this](int step) {
        const double scale
            = AppState::kMinFontScale + step * (AppState::kMaxFontScale - AppState::kMinFontScale) / kFontScaleSteps;
        m_fontScaleValue->setText(fontScaleLabel(scale));
        if (fontScaleStep(m_context.state.fontScale()) != step)
            settings::setFontScale(m_context, this, scale);
    });
}

void SettingsScreen::buildCurrencies(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QString());
    column->insertSpacing(column->indexOf(card), Spacing::s);
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    auto *header = new QHBoxLayout;
    header->setSpacing(Spacing::m);
    header->addWidget(addIcon(card, QStringLiteral(":/icons/settings/currency.svg")));
    header->addWidget(textLabel(QStringLiteral("العملات"), "rowTitle", card), 1);
    layout->addLayout(header);
    auto *buttons = new QBoxLayout(QBoxLayout::LeftToRight);
    m_currencyButtons = buttons;
    auto *add = tonalButton(QStringLiteral("إضافة عملة"), QStringLiteral("addCurrency"), card);
    connect(add, &QPushButton::clicked, this, [this] { settings::addCurrency(m_context, this); });
    m_defaultCurrency = tonalButton(QString(), QStringLiteral("defaultCurrency"), card);
    connect(
        m_defaultCurrency, &QPushButton::clicked, this, [this] { settings::chooseDefaultCurrency(m_context, this); });
    buttons->addWidget(add);
    buttons->addWidget(m_defaultCurrency, 1);
    layout->addLayout(buttons);
    layout->addWidget(textLabel(QStringLiteral("العملات المضافة"), "listTitle", card));
    auto *list = new QWidget(card);
    list->setObjectName(QStringLiteral("currencyList"));
    m_currencyList = new QVBoxLayout(list);
    m_currencyList->setContentsMargins(0, 0, 0, 0);
    m_currencyList->setSpacing(Spacing::xs);
    layout->addWidget(list);
}

void SettingsScreen::buildBackups(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QStringLiteral("النسخ الاحتياطي"));
    auto *layout = static_cast<QVBoxLayout *>(card->layout());
    layout->addWidget(textLabel(
        QStringLiteral("اختر مجلداً في الكمبيوتر لحفظ ملف النسخة أو استعادة بياناتك منه."), "rowSubtitle", card));
    auto *buttons = new QHBoxLayout;
    m_saveBackup = tonalButton(QStringLiteral("حفظ نسخة"), QStringLiteral("saveBackup"), card);
    m_restoreBackup = tonalButton(QStringLiteral("استعادة"), QStringLiteral("restoreBackup"), card);
    buttons->addWidget(m_saveBackup, 1);
    buttons->addWidget(m_restoreBackup, 1);
    layout->addLayout(buttons);
    connect(m_saveBackup, &QPushButton::clicked, this, [this] { runBackup(false); });
    connect(m_restoreBackup, &QPushButton::clicked, this, [this] { runBackup(true); });
    m_backupProgress = new QProgressBar(card);
    m_backupProgress->setObjectName(QStringLiteral("backupProgress"));
    m_backupProgress->setRange(0, 0);
    m_backupProgress->setTextVisible(false);
    m_backupProgress->setFixedHeight(4);
    m_backupProgress->hide();
    layout->addWidget(m_backupProgress);
}

void SettingsScreen::buildInformation(QVBoxLayout *column)
{
    QFrame *card = addCard(column, QStringLiteral("معلومات مهمة"));
    card->layout()->setSpacing(Spacing::xs);
    for (int i = 0; i < int(std::size(kInformation)); ++i) {
        const InformationEntry &entry = kInformation[i];
        auto *row = new OpenRow(QStringLiteral("فتح"), QStringLiteral("openRow"), card);
        row->setObjectName(QStringLiteral("information%1").arg(i));
        row->setAccessibleName(QString::fromUtf16(entry.title));
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(Spacing::s, Spacing::s, Spacing::s, Spacing::s);
        layout->setSpacing(Spacing::m);
        layout->addWidget(addIcon(row, QString::fromLatin1(entry.icon)));
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(QString::fromUtf16(entry.title), "rowTitle", row));
        texts->addWidget(textLabel(QString::fromUtf16(entry.subtitle), "rowSubtitle", row));
        layout->addLayout(texts, 1);
        layout->addWidget(addIcon(row, QStringLiteral(":/icons/settings/chevron.svg"), 18));
        row->onOpen
            = [this, page = entry.page] { m_context.navigator.openPage(m_context.routes.informationPage(page)); };
        card->layout()->addWidget(row);
    }
}

void SettingsScreen::buildSidePanel()
{
    m_sidePanel = new QFrame(this);
    m_sidePanel->setObjectName(QStringLiteral("sidePanel"));
    m_sidePanel->setFixedWidth(kSidePanelWidth);
    auto *layout = new QVBoxLayout(m_sidePanel);
    layout->setContentsMargins(Spacing::l, Spacing::l, Spacing::l, Spacing::l);
    layout->setSpacing(Spacing::xs);
    layout->addWidget(textLabel(QStringLiteral("تابع فارنيلو"), "rowTitle", m_sidePanel));
    layout->addWidget(textLabel(QStringLiteral("أخبار التحديثات ونصائح ترتيب الدفاتر."), "rowSubtitle", m_sidePanel));
    layout->addSpacing(Spacing::s);
    for (const SocialLink &link : kSocialLinks) {
        auto *row = new OpenRow(QStringLiteral("فتح الرابط"), QStringLiteral("openRow"), m_sidePanel);
        row->setAccessibleName(QString::fromUtf16(link.label));
        row->setToolTip(QString::fromLatin1(link.address));
        auto *line = new QHBoxLayout(row);
        line->setContentsMargins(Spacing::s, Spacing::s, Spacing::s, Spacing::s);
        line->setSpacing(Spacing::m);
        line->addWidget(addIcon(row, QString::fromLatin1(link.icon), 20));
        line->addWidget(textLabel(QString::fromUtf16(link.label), "rowTitle", row), 1);
        row->onOpen = [this, address = QString::fromLatin1(link.address)] { openExternal(address); };
        layout->addWidget(row);
    }
    m_sidePanel->adjustSize();
    m_sidePanel->hide();
}

void SettingsScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The default currency's name can be long: on a narrow window its button goes under the other
    // one rather than pushing the page sideways.
    m_currencyButtons->setDirection(
        width() < kStackedCurrencyButtonsBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
    placeSidePanel();
}

void SettingsScreen::placeSidePanel()
{
    const bool wide = window()->width() >= kWideWindowWidth;
    // Beside the centred column on its left, where the window leaves room for it.
    const int left = (width() - kColumnWidth) / 2 - kSidePanelGap;
    m_sidePanel->setVisible(wide && left >= 0);
    if (m_sidePanel->isVisible()) {
        m_sidePanel->move(left, kSidePanelTop);
        m_sidePanel->raise();
    }
}

void SettingsScreen::openExternal(const QString &address)
{
    if (!m_context.launcher.open(QUrl(address)))
        m_context.messages.showMessage(QStringLiteral("تعذر فتح الرابط على هذا الكمبيوتر."));
}

int SettingsScreen::fontScaleStep(double scale)
{
    const double held = std::clamp(scale, AppState::kMinFontScale, AppState::kMaxFontScale);
    return int(std::lround(
        (held - AppState::kMinFontScale) / (AppState::kMaxFontScale - AppState::kMinFontScale) * kFontScaleSteps));
}

QString SettingsScreen::fontScaleLabel(double scale)
{
    const double held = std::clamp(scale, AppState::kMinFontScale, AppState::kMaxFontScale);
    return QStringLiteral("%1%").arg(std::lround(held * 100));
}

QString SettingsScreen::fontName(const QString &family, bool customFont)
{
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

void SettingsScreen::refresh()
{
    const AppState &state = m_context.state;
    m_accountActions->setVisible(m_context.cloud && m_context.cloud->currentUser().has_value());
    m_palette->setPalette(state.palette(), state.primaryColor(), state.inkColor());
    m_automaticInk->showState(state.automaticInk());
    m_preview->setStyleSheet(QStringLiteral("QFrame#preview { background: %1; border-radius: %2px; }"
                                            "QLabel#previewText { color: %3; font-weight: bold; }")
                                 .arg(state.primaryColor().name())
                                 .arg(Radius::field)
                                 .arg(state.inkColor().name()));
    for (const TintedIcon &icon : std::as_const(m_icons))
        if (icon.onPrimary)
            icon.label->setPixmap(tintedIcon(icon.resource, state.inkColor()).pixmap(icon.label->size()));
    m_lock->showState(state.biometricLockEnabled() || state.pinLockEnabled());
    m_continuous->showState(state.continuousNotebook());
    m_dark->showState(state.darkMode());

    const bool customFont = state.customFontPath().has_value();
    m_fontName->setText(fontName(state.fontFamily(), customFont));
    {
        const QSignalBlocker quiet(m_fontFamily);
        m_fontFamily->clear();
        for (const FontChoice &choice : kFontChoices)
            m_fontFamily->addItem(QString::fromUtf16(choice.label), QString::fromLatin1(choice.family));
        if (customFont)
            m_fontFamily->addItem(QStringLiteral("خط مخصص"), kCustomFont);
        int current = m_fontFamily->findData(state.fontFamily());
        if (current < 0)
            current = customFont ? m_fontFamily->count() - 1 : 0;
        m_fontFamily->setCurrentIndex(current);
    }
    if (!m_fontScale->isSliderDown()) {
        const QSignalBlocker quiet(m_fontScale);
        m_fontScale->setValue(fontScaleStep(state.fontScale()));
    }
    m_fontScaleValue->setText(fontScaleLabel(state.fontScale()));

    m_defaultCurrency->setText(QStringLiteral("الأساسية • ") + CurrencyOption::byCode(state.defaultCurrency()).name);
    rebuildCurrencyList();
}

void SettingsScreen::rebuildCurrencyList()
{
    const QList<CurrencyOption> currencies = CurrencyOption::all();
    QStringList key{m_context.state.defaultCurrency()};
    for (const CurrencyOption &currency : currencies)
        key << currency.code << currency.name << currency.symbol;
    const QString shown = key.join(QChar(0x1F));
    if (shown == m_shownCurrencies)
        return;
    m_shownCurrencies = shown;
    while (QLayoutItem *item = m_currencyList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    QWidget *list = m_currencyList->parentWidget();
    const Theme &theme = m_context.theme.theme();
    for (const CurrencyOption &currency : currencies) {
        const bool builtIn = CurrencyOption::isBuiltInCode(currency.code);
        const bool isDefault = currency.code == m_context.state.defaultCurrency();
        auto *row = new CurrencyRow(list);
        row->setObjectName(QStringLiteral("currency_") + currency.code);
        row->setProperty("currencyRow", true);
        row->setAccessibleName(currency.name);
        if (!isDefault)
            row->makeDefault = [this, code = currency.code] { settings::setDefaultCurrency(m_context, this, code); };
        if (!builtIn)
            row->remove = [this, currency] { settings::removeCurrency(m_context, this, currency); };
        auto *layout = new QHBoxLayout(row);
        layout->setContentsMargins(Spacing::s, Spacing::xs, Spacing::s, Spacing::xs);
        layout->setSpacing(Spacing::m);
        auto *symbol = textLabel(currency.symbol, "currencySymbol", row);
        symbol->setWordWrap(false);
        symbol->setAlignment(Qt::AlignCenter);
        symbol->setFixedSize(36, 36);
        layout->addWidget(symbol);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(0);
        texts->addWidget(textLabel(currency.name, "rowTitle", row));
        texts->addWidget(textLabel(
            currency.code + (isDefault ? QStringLiteral(" • العملة الأساسية") : QString()), "rowSubtitle", row));
        layout->addLayout(texts, 1);
        if (builtIn) {
            // Not among the themed icons: the rows are rebuilt, with the theme's colours, on every change.
            auto *padlock = new QLabel(row);
            padlock->setFixedSize(18, 18);
            padlock->setPixmap(tintedIcon(QStringLiteral(":/icons/settings/padlock.svg"), theme.hint).pixmap(18, 18));
            padlock->setToolTip(QStringLiteral("عملة أساسية في التطبيق"));
            layout->addWidget(padlock);
        } else {
            auto *remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("removeCurrency"));
            remove->setToolTip(QStringLiteral("حذف العملة"));
            remove->setAccessibleName(QStringLiteral("حذف العملة"));
            remove->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/delete.svg"), theme.error));
            remove->setIconSize(QSize(20, 20));
            connect(remove, &QToolButton::clicked, this,
                [this, currency] { settings::removeCurrency(m_context, this, currency); });
            layout->addWidget(remove);
        }
        m_currencyList->addWidget(row);
    }
}

void SettingsScreen::applyTheme(const Theme &theme)
{
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.12);
    QColor tonalHover = theme.primary;
    tonalHover.setAlphaF(0.2);
    QColor symbolBackground = theme.primary;
    symbolBackground.setAlphaF(0.14);
    const auto pt = [&theme](double size) { return theme.font(size).pointSizeF(); };
    setStyleSheet(
        QStringLiteral("QFrame#settingsCard, QFrame#sidePanel { background: %1; border-radius: %2px; }"
                       "QLabel#sectionTitle { color: %3; font-size: %4pt; font-weight: bold; padding: 4px 4px 0 4px; }"
                       "QLabel#rowTitle { color: %3; font-size: %5pt; font-weight: bold; }"
                       "QLabel#rowSubtitle, QLabel#footer { color: %6; font-size: %7pt; }"
                       "QLabel#listTitle { color: %6; font-size: %7pt; font-weight: bold; }"
                       "QLabel#rowValue { color: %8; font-size: %5pt; font-weight: bold; }"
                       "QLabel#smallLetter { color: %6; font-size: %7pt; }"
                       "QLabel#largeLetter { color: %6; font-size: %9pt; }"
                       "QLabel#currencySymbol { background: %10; color: %8; border-radius: 18px; font-weight: bold; }"
                       "QPushButton[tonal=\"true\"] { background: %11; color: %8; border: none; border-radius: %12px;"
                       " min-height: 40px; padding: 0 16px; font-weight: bold; }"
                       "QPushButton[tonal=\"true\"]:hover { background: %13; }"
                       "QPushButton[tonal=\"true\"]:focus { border: 1.5px solid %8; }"
                       "QPushButton[tonal=\"true\"]:disabled { color: %6; background: %14; }"
                       "varnelo--OpenRow { border-radius: %15px; border: 1.5px solid transparent; }"
                       "varnelo--OpenRow:hover { background: %16; }"
                       "varnelo--OpenRow:focus { border-color: %8; }"
                       "QFrame[currencyRow=\"true\"] { border-radius: %15px; border: 1.5px solid transparent; }"
                       "QFrame[currencyRow=\"true\"]:focus { border-color: %8; }"
                       "QSlider::groove:horizontal { height: 4px; background: %14; border-radius: 2px; }"
                       "QSlider::sub-page:horizontal { background: %14; border-radius: 2px; }"
                       "QSlider::add-page:horizontal { background: %14; border-radius: 2px; }"
                       "QSlider::handle:horizontal { background: %8; width: 18px; height: 18px; margin: -7px 0;"
                       " border-radius: 9px; }"
                       "QSlider::handle:horizontal:focus { border: 2px solid %3; }"
                       "QProgressBar#backupProgress { background: %14; border: none; border-radius: 2px; }"
                       "QProgressBar#backupProgress::chunk { background: %8; border-radius: 2px; }")
            .arg(theme.card.name())
            .arg(Radius::card)
            .arg(theme.onSurface.name())
            .arg(pt(TypeScale::heading))
            .arg(pt(TypeScale::bodyStrong))
            .arg(theme.hint.name(QColor::HexArgb))
            .arg(pt(TypeScale::small))
            .arg(readableOn(theme.primary, composited(theme.card, tonal)).name())
            .arg(pt(TypeScale::figure))
            .arg(symbolBackground.name(QColor::HexArgb), tonal.name(QColor::HexArgb))
            .arg(Radius::button)
            .arg(tonalHover.name(QColor::HexArgb), theme.divider.name(QColor::HexArgb))
            .arg(Radius::control)
            .arg(QColor(theme.onSurface.red(), theme.onSurface.green(), theme.onSurface.blue(), 14)
                     .name(QColor::HexArgb)));
    for (const TintedIcon &icon : std::as_const(m_icons))
        if (!icon.onPrimary)
            icon.label->setPixmap(tintedIcon(icon.resource, theme.primary).pixmap(icon.label->size()));
    m_palette->applyTheme(theme);
    for (ToggleSwitch *toggle : {m_automaticInk, m_lock, m_continuous, m_dark})
        toggle->applyTheme(theme);
    // The currency rows carry colours of their own.
    m_shownCurrencies.clear();
    refresh();
}

void SettingsScreen::setBusy(bool busy)
{
    m_busy = busy;
    m_saveBackup->setEnabled(!busy);
    m_restoreBackup->setEnabled(!busy);
    m_backupProgress->setVisible(busy);
    m_accountActions->setEnabled(!busy);
}

QCoro::Task<> SettingsScreen::runBackup(bool restore)
{
    if (m_busy)
        co_return;
    QPointer<SettingsScreen> self(this);
    // Disabling the pressed button while busy moves the focus away; it comes back afterwards.
    QPointer<QWidget> pressed = restore ? m_restoreBackup : m_saveBackup;
    setBusy(true);
    if (restore) {
        auto run = settings::restoreBackup(m_context, this);
        co_await std::move(run);
    } else {
        auto run = settings::saveBackup(m_context, this);
        co_await std::move(run);
    }
    if (!self)
        co_return;
    setBusy(false);
    QWidget *focused = QApplication::focusWidget();
    if (pressed && (!focused || isAncestorOf(focused)))
        pressed->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<> SettingsScreen::readWindowsHelloSupport()
{
    QPointer<SettingsScreen> self(this);
    bool supported = false;
    try {
        auto ask = m_context.security.biometrics.isSupported();
        supported = co_await std::move(ask);
    } catch (const AppError &) {
        supported = false;
    }
    if (!self)
        co_return;
    m_windowsHello = supported;
    m_lockSubtitle->setText(supported ? QStringLiteral("استخدم Windows Hello على هذا الكمبيوتر.")
                                      : QStringLiteral("هذا الكمبيوتر لا يوفّر Windows Hello؛ استخدم رمزاً من 4 أرقام."));
    m_lockSubtitle->show();
    for (TintedIcon &icon : m_icons) {
        if (icon.label != m_lockIcon)
            continue;
        icon.resource = supported ? QStringLiteral(":/icons/settings/fingerprint.svg")
                                  : QStringLiteral(":/icons/settings/pin.svg");
        icon.label->setPixmap(tintedIcon(icon.resource, m_context.theme.theme().primary).pixmap(icon.label->size()));
    }
}

QCoro::Task<> SettingsScreen::switchLock(bool on)
{
    QPointer<SettingsScreen> self(this);
    auto change = setAppLock(m_context, this, on, m_windowsHello);
    co_await std::move(change);
    // A declined prompt or a cancelled PIN changes nothing: the switch goes back to the state.
    if (self)
        refresh();
}

} // namespace varnelo
