#include "screens/cloud_sync_screen.h"

#include "app_state/app_state.h"
#include "models/app_error.h"
#include "models/color_code.h"
#include "screens/cloud_sync_texts.h"
#include "ui/dialogs.h"
#include "ui/message_bar.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/busy_indicator.h"
#include "widgets/cloud_sync_header_icon.h"
#include "widgets/common.h"
#include "widgets/elided_label.h"
#include "widgets/page_frame.h"
#include "widgets/toggle_switch.h"

#include <QApplication>
#include <QBoxLayout>
#include <QContextMenuEvent>
#include <QCoroTimer>
#include <QFrame>
#include <QKeySequence>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>

#include <algorithm>
#include <chrono>
#include <functional>

namespace varnelo {

namespace {

constexpr int kSummaryIcon = 44;
constexpr int kProgressDiameter = 40;
const QString kSyncing = QStringLiteral("syncing");
const QString kRestoreLabel = QStringLiteral("استعادة هذه النسخة");
const QString kKeptAsCopy = QStringLiteral(" يمكنك الرجوع إليها من «النسخ المحلية».");

const QString kKeepThisComputerText = QStringLiteral(
    "تحلّ بيانات هذا الكمبيوتر محل نسخة السحابة، وتُحفظ نسخة السحابة أولًا نسخةً محلية على هذا الكمبيوتر.");
const QString kTakeCloudText
    = QStringLiteral("تحلّ نسخة السحابة محل بيانات هذا الكمبيوتر، وتُحفظ بيانات هذا الكمبيوتر أولًا نسخةً محلية.");

// A local copy of the list: its restore button, and the same action in its context menu (also
// from the keyboard's menu key on the button, whose event comes up to the row).
class CopyRow : public QFrame {
public:
    std::function<void()> restore;
    std::function<bool()> enabled;

    explicit CopyRow(QWidget *parent) : QFrame(parent) { }

protected:
    void contextMenuEvent(QContextMenuEvent *event) override
    {
        // Not exec(): the list may be rebuilt while the menu is open, and the row with it.
        auto *menu = new QMenu(this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        QAction *action = menu->addAction(kRestoreLabel, this, [this] { restore(); });
        action->setEnabled(!enabled || enabled());
        menu->popup(event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(rect().center()) : event->globalPos());
    }
};

// What went wrong in an operation, for the friendly text and the message bar.
struct Failure {
    QString friendly;
    QString message;
};

Failure failureOf(const AppError &error)
{
    return {friendlyCloudError(error), error.message()};
}

Failure failureOf(const std::exception &error)
{
    const QString text = QString::fromUtf8(error.what());
    return {friendlyCloudError(text), text};
}

// Deleting the cloud's copy: sync goes off first, as a pass between the two steps would publish a
// new copy at once.
QCoro::Task<> switchOffAndDelete(AppState &state)
{
    if (state.hasAutomaticCloudSync()) {
        auto off = state.cloudSync().setAutomaticCloudSyncEnabled(false);
        co_await std::move(off);
    }
    auto remove = state.cloudSync().deleteCloudSnapshot();
    co_await std::move(remove);
}

// The key a list of copies is built for: the same copies give the same key.
QString copiesKey(const QList<LocalSnapshotCopy> &copies, const std::optional<QString> &failure)
{
    QStringList key{failure.value_or(QString())};
    for (const LocalSnapshotCopy &copy : copies)
        key << copy.path << copy.takenAt.toString(Qt::ISODateWithMs) << QString::number(int(copy.kind))
            << QString::number(copy.bytes) << QString::number(copy.counts.customers)
            << QString::number(copy.counts.movements) << QString::number(copy.counts.notebooks);
    return key.join(QChar(0x1F));
}

} // namespace

CloudSyncScreen::CloudSyncScreen(const ScreenContext &context, QWidget *parent)
    : QWidget(parent), m_context(context), m_pages(new QStackedWidget(this)),
      m_progress(new BusyIndicator(kProgressDiameter))
{
    setObjectName(QStringLiteral("screen"));
    setAttribute(Qt::WA_StyledBackground);
    const PageBar bar
        = frameAsPage(this, QStringLiteral("النسخة السحابية"), m_pages, [this] { Q_EMIT closeRequested(); });
    m_back = bar.back;
    m_title = bar.title;

    // The progress indicator fills the page until the first read ends.
    m_pages->addWidget(waitingPage(m_progress));

    const ScrollColumn body = centredScrollColumn(kColumnWidth, Spacing::m);
    m_scroll = body.scroll;
    m_column = body.layout;
    QWidget *columnWidget = body.column;
    m_pages->addWidget(m_scroll);

    // What the cloud holds.
    QFrame *summary = addCard(QStringLiteral("summaryCard"));
    auto *summaryRow = new QHBoxLayout;
    summaryRow->setSpacing(Spacing::m);
    m_summaryIcon = new CloudSyncHeaderIcon(kSummaryIcon, false, summary);
    m_summaryIcon->setObjectName(QStringLiteral("summaryIcon"));
    summaryRow->addWidget(m_summaryIcon, 0, Qt::AlignTop);
    auto *summaryTexts = new QVBoxLayout;
    summaryTexts->setSpacing(2);
    m_summaryTitle = textLabel(QString(), "rowTitle", summary);
    m_summaryTitle->setObjectName(QStringLiteral("summaryTitle"));
    m_summaryText = textLabel(QString(), "rowSubtitle", summary);
    m_summaryText->setObjectName(QStringLiteral("summaryText"));
    summaryTexts->addWidget(m_summaryTitle);
    summaryTexts->addWidget(m_summaryText);
    summaryRow->addLayout(summaryTexts, 1);
    static_cast<QVBoxLayout *>(summary->layout())->addLayout(summaryRow);

    // The switch, for an account with a profile.
    m_syncCard = addCard(QStringLiteral("syncCard"));
    auto *syncRow = new QHBoxLayout;
    syncRow->setSpacing(Spacing::m);
    auto *syncTexts = new QVBoxLayout;
    syncTexts->setSpacing(2);
    syncTexts->addWidget(textLabel(QStringLiteral("المزامنة التلقائية"), "rowTitle", m_syncCard));
    m_syncStatus = textLabel(QString(), "rowSubtitle", m_syncCard);
    m_syncStatus->setObjectName(QStringLiteral("syncStatus"));
    syncTexts->addWidget(m_syncStatus);
    syncRow->addLayout(syncTexts, 1);
    m_syncSwitch = new ToggleSwitch(m_syncCard);
    m_syncSwitch->setObjectName(QStringLiteral("automaticSync"));
    m_syncSwitch->setAccessibleName(QStringLiteral("المزامنة التلقائية"));
    syncRow->addWidget(m_syncSwitch, 0, Qt::AlignVCenter);
    static_cast<QVBoxLayout *>(m_syncCard->layout())->addLayout(syncRow);
    connect(m_syncSwitch, &ToggleSwitch::toggled, this, &CloudSyncScreen::switchSync);

    buildConflictCard();

    // A read that failed, with its way to try again.
    m_failureCard = addCard(QStringLiteral("loadFailure"));
    auto *failure = static_cast<QVBoxLayout *>(m_failureCard->layout());
    failure->setSpacing(Spacing::s);
    failure->addWidget(textLabel(QStringLiteral("تعذر تحميل حالة النسخة"), "rowTitle", m_failureCard));
    m_failureText = textLabel(QString(), "rowSubtitle", m_failureCard);
    m_failureText->setObjectName(QStringLiteral("failureText"));
    failure->addWidget(m_failureText);
    m_retry = tonalButton(QStringLiteral("إعادة المحاولة"), QStringLiteral("retry"), m_failureCard);
    auto *retryRow = new QHBoxLayout;
    retryRow->addWidget(m_retry);
    retryRow->addStretch();
    failure->addLayout(retryRow);
    connect(m_retry, &QPushButton::clicked, this, &CloudSyncScreen::reload);

    m_delete = tonalButton(QStringLiteral("حذف النسخة السحابية"), QStringLiteral("deleteCloudCopy"), columnWidget);
    m_delete->setProperty("danger", true);
    m_column->addWidget(m_delete);
    connect(m_delete, &QPushButton::clicked, this, &CloudSyncScreen::deleteCloudCopy);

    // The copies kept on this computer.
    m_column->addSpacing(Spacing::s);
    m_column->addWidget(textLabel(QStringLiteral("النسخ المحلية"), "sectionTitle", columnWidget));
    m_copiesCard = addCard(QStringLiteral("localCopies"));
    m_copyList = static_cast<QVBoxLayout *>(m_copiesCard->layout());
    m_copyList->setSpacing(Spacing::s);
    m_column->addStretch(1); // the extra height goes below the cards, never into them

    connect(&m_context.state, &AppState::changed, this, &CloudSyncScreen::refresh);
    connect(&m_context.state.cloudSync(), &CloudSync::changed, this, &CloudSyncScreen::followSync);
    connect(&m_context.state.cloudSync(), &CloudSync::localCopiesChanged, this, &CloudSyncScreen::followCopies);
    connect(&m_context.theme, &ThemeController::themeChanged, this, &CloudSyncScreen::applyTheme);
    m_lastStatus = m_context.state.cloudSync().status();
    applyTheme(m_context.theme.theme());
    open();
}

QString CloudSyncScreen::title() const
{
    return m_title->text();
}

QFrame *CloudSyncScreen::addCard(const QString &objectName)
{
    QWidget *column = m_column->parentWidget();
    auto *card = new QFrame(column);
    card->setObjectName(objectName);
    card->setProperty("cloudCard", true);
    auto *layout = new QVBoxLayout(card);
    layout->setContentsMargins(Spacing::l, Spacing::m, Spacing::l, Spacing::m);
    layout->setSpacing(Spacing::m);
    m_column->addWidget(card);
    return card;
}

QLabel *CloudSyncScreen::textLabel(const QString &text, const char *role, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setProperty("role", QString::fromLatin1(role));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    return label;
}

void CloudSyncScreen::buildConflictCard()
{
    m_conflictCard = addCard(QStringLiteral("conflictCard"));
    auto *layout = static_cast<QVBoxLayout *>(m_conflictCard->layout());
    layout->setSpacing(Spacing::s);
    layout->addWidget(textLabel(QStringLiteral("تغيّرت البيانات هنا وفي السحابة"), "rowTitle", m_conflictCard));
    layout->addWidget(textLabel(QStringLiteral("عُدّلت بيانات هذا الكمبيوتر ونسخة السحابة منذ آخر مزامنة، ولا "
                                               "يمكن دمجهما تلقائيًا. اختر ما تعتمده منهما؛ الأخرى تُحفظ أولًا "
                                               "نسخةً محلية على هذا الكمبيوتر، فلا يضيع شيء."),
        "rowSubtitle", m_conflictCard));
    const auto choice = [&](const QString &label, const QString &name, const QString &explanation) {
        layout->addSpacing(Spacing::xs);
        QPushButton *button = tonalButton(label, name, m_conflictCard);
        layout->addWidget(button);
        QLabel *line = textLabel(explanation, "choiceText", m_conflictCard);
        line->setObjectName(name + QStringLiteral("Text"));
        button->setAccessibleDescription(explanation);
        layout->addWidget(line);
        return button;
    };
    m_keepThisComputer = choice(
        QStringLiteral("الإبقاء على بيانات هذا الكمبيوتر"), QStringLiteral("keepThisComputer"), kKeepThisComputerText);
    m_takeCloud = choice(QStringLiteral("اعتماد بيانات السحابة"), QStringLiteral("takeCloud"), kTakeCloudText);
    connect(m_keepThisComputer, &QPushButton::clicked, this, &CloudSyncScreen::keepThisComputer);
    connect(m_takeCloud, &QPushButton::clicked, this, &CloudSyncScreen::takeCloud);
}

void CloudSyncScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeCopyRows();
}

void CloudSyncScreen::placeCopyRows()
{
    const auto direction = width() < kStackedCopyRowsBelow ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight;
    for (QBoxLayout *row : std::as_const(m_copyRows))
        row->setDirection(direction);
}

void CloudSyncScreen::followSync()
{
    const QString status = m_context.state.cloudSync().status();
    // A pass that ended may have changed the cloud's copy and kept a local one: read both again.
    const bool passEnded = m_lastStatus == kSyncing && status != kSyncing;
    m_lastStatus = status;
    refresh();
    if (passEnded && m_loaded && !m_busy)
        load();
}

void CloudSyncScreen::followCopies()
{
    // A pass that kept a copy is followed when it ends; the screen's own steps read afterwards.
    if (m_loaded && !m_busy && !m_context.state.cloudSync().running())
        load();
}

void CloudSyncScreen::refresh()
{
    const AppState &state = m_context.state;
    const CloudSync &sync = state.cloudSync();
    m_summaryTitle->setText(cloudSummaryTitle(m_row.has_value()));
    m_summaryText->setText(cloudSummaryText(m_row));
    m_summaryIcon->setAnimate(sync.status() == kSyncing);
    m_syncCard->setVisible(state.hasAccountProfile());
    m_syncSwitch->showState(state.automaticSyncEnabled());
    m_syncSwitch->setEnabled(!m_busy);
    m_syncStatus->setText(state.automaticSyncEnabled() ? cloudSyncStatusText(sync.status()) : cloudSyncOffText());
    // Kept through the passes that follow a conflict (each shows "pending" and "syncing" for a
    // moment), so the two choices never vanish under the pointer.
    m_conflictCard->setVisible(sync.inConflict());
    m_keepThisComputer->setEnabled(!m_busy);
    m_takeCloud->setEnabled(!m_busy);
    m_failureCard->setVisible(m_loadFailure.has_value());
    m_failureText->setText(m_loadFailure.value_or(QString()));
    m_retry->setEnabled(!m_busy);
    m_delete->setEnabled(!m_busy && m_row.has_value());
    for (QPushButton *button : std::as_const(m_restoreButtons))
        button->setEnabled(!m_busy);
}

void CloudSyncScreen::rebuildCopies()
{
    const QString key = copiesKey(m_copies, m_copiesFailure);
    if (key == m_shownCopies)
        return;
    m_shownCopies = key;
    // The copy whose button had the focus gets it back in the new list.
    QString focusedPath;
    bool focusInList = false;
    if (QWidget *focused = QApplication::focusWidget(); focused && m_copiesCard->isAncestorOf(focused)) {
        focusInList = true;
        focusedPath = focused->property("copyPath").toString();
    }
    m_restoreButtons.clear();
    m_copyRows.clear();
    while (QLayoutItem *item = m_copyList->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    if (m_copiesFailure || m_copies.isEmpty()) {
        QLabel *line = textLabel(m_copiesFailure ? QStringLiteral("تعذر قراءة النسخ المحلية: ") + *m_copiesFailure
                                                 : QStringLiteral("لا توجد نسخ محلية بعد."),
            "rowSubtitle", m_copiesCard);
        line->setObjectName(QStringLiteral("noCopies"));
        m_copyList->addWidget(line);
        if (m_copiesCard->isVisible())
            line->show();
    }
    QPushButton *focusTarget = nullptr;
    for (const LocalSnapshotCopy &copy : std::as_const(m_copies)) {
        auto *row = new CopyRow(m_copiesCard);
        row->setObjectName(QStringLiteral("localCopy"));
        row->setProperty("copyRow", true);
        row->restore = [this, copy] { restoreCopy(copy); };
        row->enabled = [this] { return !m_busy; };
        auto *line = new QBoxLayout(QBoxLayout::LeftToRight, row);
        line->setContentsMargins(Spacing::s, Spacing::s, Spacing::s, Spacing::s);
        line->setSpacing(Spacing::m);
        auto *texts = new QVBoxLayout;
        texts->setSpacing(2);
        // One line each: wrapped labels of a row stacked under a narrow window were given far more
        // height than their lines.
        const QString title = localCopyTitle(copy);
        for (const auto &[text, role] :
            {std::pair{title, "rowTitle"}, std::pair{localCopyDetailText(copy), "rowSubtitle"},
                std::pair{localCopyCountsText(copy.counts), "rowSubtitle"}}) {
            auto *label = new ElidedLabel(text, row);
            label->setProperty("role", QString::fromLatin1(role));
            label->setTextFormat(Qt::PlainText);
            texts->addWidget(label);
        }
        line->addLayout(texts, 1);
        QPushButton *restore = tonalButton(kRestoreLabel, QStringLiteral("restoreCopy"), row);
        restore->setProperty("copyPath", copy.path);
        restore->setAccessibleDescription(title);
        restore->setEnabled(!m_busy);
        connect(restore, &QPushButton::clicked, this, [this, copy] { restoreCopy(copy); });
        line->addWidget(restore, 0, Qt::AlignVCenter);
        m_copyList->addWidget(row);
        // Shown now, not from the event loop as the layout would: the focus may go to its button.
        if (m_copiesCard->isVisible())
            row->show();
        m_restoreButtons.append(restore);
        m_copyRows.append(line);
        if (copy.path == focusedPath || !focusTarget)
            focusTarget = restore;
    }
    placeCopyRows();
    if (!focusInList)
        return;
    if (focusTarget)
        focusTarget->setFocus(Qt::OtherFocusReason);
    else
        m_back->setFocus(Qt::OtherFocusReason);
}

void CloudSyncScreen::applyTheme(const Theme &theme)
{
    QColor tonal = theme.primary;
    tonal.setAlphaF(0.12);
    QColor tonalHover = theme.primary;
    tonalHover.setAlphaF(0.2);
    QColor danger = theme.error;
    danger.setAlphaF(0.12);
    QColor dangerHover = theme.error;
    dangerHover.setAlphaF(0.2);
    const QColor primaryText = theme.primaryInk;
    const QColor dangerText = readableOn(theme.error, composited(theme.background, danger));
    const auto pt = [&theme](double size) { return theme.font(size).pointSizeF(); };
    setStyleSheet(QStringLiteral(
        "QFrame[cloudCard=\"true\"] { background: %1; border-radius: %2px; }"
        "QFrame#conflictCard { border: 1.5px solid %3; }"
        "QLabel[role=\"sectionTitle\"] { color: %4; font-size: %5pt; font-weight: bold; padding: 4px 4px 0 4px; }"
        "QLabel[role=\"rowTitle\"] { color: %4; font-size: %6pt; font-weight: bold; }"
        "QLabel[role=\"rowSubtitle\"], QLabel[role=\"choiceText\"] { color: %7; font-size: %8pt; }"
        "QPushButton[tonal=\"true\"] { background: %9; color: %10; border: 1.5px solid transparent;"
        " border-radius: %11px; min-height: 40px; padding: 0 16px; font-weight: bold; }"
        "QPushButton[tonal=\"true\"]:hover { background: %12; }"
        "QPushButton[tonal=\"true\"]:focus { border-color: %10; }"
        "QPushButton[danger=\"true\"] { background: %13; color: %14; }"
        "QPushButton[danger=\"true\"]:hover { background: %15; }"
        "QPushButton[danger=\"true\"]:focus { border-color: %14; }"
        "QPushButton[tonal=\"true\"]:disabled { color: %7; background: %16; }"
        "QFrame[copyRow=\"true\"] { border-radius: %17px; background: %18; }")
                      .arg(theme.card.name())
                      .arg(Radius::card)
                      .arg(theme.gold.name(), theme.onSurface.name())
                      .arg(pt(TypeScale::heading))
                      .arg(pt(TypeScale::bodyStrong))
                      .arg(theme.hint.name(QColor::HexArgb))
                      .arg(pt(TypeScale::small))
                      .arg(tonal.name(QColor::HexArgb), primaryText.name())
                      .arg(Radius::button)
                      .arg(tonalHover.name(QColor::HexArgb), danger.name(QColor::HexArgb), dangerText.name(),
                          dangerHover.name(QColor::HexArgb), theme.divider.name(QColor::HexArgb))
                      .arg(Radius::control)
                      .arg(QColor(theme.onSurface.red(), theme.onSurface.green(), theme.onSurface.blue(), 10)
                               .name(QColor::HexArgb)));
    m_back->setIcon(tintedIcon(QStringLiteral(":/icons/notebook/back.svg"), theme.onSurface));
    m_title->setFont(theme.font(TypeScale::headline, true));
    // A drawing on the card: 3:1 is enough for it to stand out in both modes.
    m_summaryIcon->setColor(readableOn(theme.primary, theme.card, 3.0));
    m_progress->setColor(theme.primary);
    m_syncSwitch->applyTheme(theme);
}

void CloudSyncScreen::setBusy(bool busy)
{
    if (busy) {
        // Disabling the pressed control moves the focus away; it comes back afterwards.
        QWidget *focused = QApplication::focusWidget();
        m_focusBeforeBusy = focused && isAncestorOf(focused) ? focused : nullptr;
    }
    m_busy = busy;
    refresh();
    if (busy)
        return;
    QWidget *focused = QApplication::focusWidget();
    if (m_focusBeforeBusy && m_focusBeforeBusy->isEnabled() && m_focusBeforeBusy->isVisible()
        && (!focused || isAncestorOf(focused)))
        m_focusBeforeBusy->setFocus(Qt::OtherFocusReason);
    m_focusBeforeBusy = nullptr;
}

void CloudSyncScreen::focusFirstControl()
{
    QWidget *focused = QApplication::focusWidget();
    if (focused && focused != m_back && isAncestorOf(focused))
        return; // the user is already somewhere on the page
    for (QWidget *control : std::initializer_list<QWidget *>{m_retry, m_syncSwitch, m_delete}) {
        if (control->isVisibleTo(this) && control->isEnabled()) {
            control->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}

void CloudSyncScreen::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (m_focusWhenShown && m_loaded) {
        m_focusWhenShown = false;
        focusFirstControl();
    }
}

QCoro::Task<> CloudSyncScreen::open()
{
    QPointer<CloudSyncScreen> self(this);
    auto first = load();
    co_await std::move(first);
    if (!self)
        co_return;
    if (isVisible())
        focusFirstControl();
    else
        m_focusWhenShown = true;
}

QCoro::Task<> CloudSyncScreen::load()
{
    QPointer<CloudSyncScreen> self(this);
    const int generation = ++m_generation;
    std::optional<CloudSnapshotRow> row;
    std::optional<QString> failure;
    try {
        auto read = m_context.state.cloudSync().loadCloudSnapshotMetadata();
        row = co_await std::move(read);
    } catch (const AppError &error) {
        failure = friendlyCloudError(error);
    } catch (const std::exception &error) {
        failure = friendlyCloudError(QString::fromUtf8(error.what()));
    }
    if (!self)
        co_return;
    QList<LocalSnapshotCopy> copies;
    std::optional<QString> copiesFailure;
    try {
        auto list = m_context.state.cloudSync().localCopies();
        copies = co_await std::move(list);
    } catch (const AppError &error) {
        copiesFailure = error.message();
    } catch (const std::exception &error) {
        copiesFailure = QString::fromUtf8(error.what());
    }
    if (!self || generation != m_generation)
        co_return; // closed, or a later read overtook this one
    // After a failed read the row last read stays: the cloud's copy is unknown, not gone.
    if (failure) {
        m_loadFailure = failure;
    } else {
        m_loadFailure.reset();
        m_row = row;
    }
    std::stable_sort(copies.begin(), copies.end(),
        [](const LocalSnapshotCopy &a, const LocalSnapshotCopy &b) { return a.takenAt > b.takenAt; });
    m_copies = copies;
    m_copiesFailure = copiesFailure;
    m_loaded = true;
    m_pages->setCurrentWidget(m_scroll);
    refresh();
    rebuildCopies();
}

QCoro::Task<> CloudSyncScreen::reload()
{
    QPointer<CloudSyncScreen> self(this);
    if (m_busy)
        co_return;
    setBusy(true);
    auto read = load();
    co_await std::move(read);
    if (self)
        setBusy(false);
}

QCoro::Task<> CloudSyncScreen::finishStep(QCoro::Task<> step, StepTexts texts)
{
    QPointer<CloudSyncScreen> self(this);
    std::optional<Failure> failure;
    try {
        co_await std::move(step);
    } catch (const AppError &error) {
        failure = failureOf(error);
    } catch (const std::exception &error) {
        failure = failureOf(error);
    }
    if (!self)
        co_return;
    if (failure) {
        m_context.messages.showMessage(texts.failed + (texts.friendly ? failure->friendly : failure->message));
    } else {
        m_context.messages.showMessage(texts.done);
        if (texts.settle.count() > 0) {
            co_await QCoro::sleepFor(texts.settle);
            if (!self)
                co_return;
        }
    }
    // Read again either way: a step that failed half-way may have changed either side.
    auto read = load();
    co_await std::move(read);
    if (self)
        setBusy(false);
}

QCoro::Task<> CloudSyncScreen::switchSync(bool on)
{
    QPointer<CloudSyncScreen> self(this);
    if (m_busy) {
        refresh(); // the switch shows the state again
        co_return;
    }
    setBusy(true); // before the step starts: a task runs from its call on
    auto change = m_context.state.cloudSync().setAutomaticCloudSyncEnabled(on);
    // Switched on, the first pass has begun when the cloud is read again.
    auto finishing = finishStep(std::move(change),
        {on ? QStringLiteral("تم تشغيل المزامنة التلقائية.") : QStringLiteral("تم إيقاف المزامنة التلقائية."),
            QStringLiteral("تعذر تغيير إعداد المزامنة: "), true,
            on ? std::chrono::milliseconds(kAfterSwitchOnMs) : std::chrono::milliseconds(0)});
    co_await std::move(finishing);
}

QCoro::Task<> CloudSyncScreen::deleteCloudCopy()
{
    QPointer<CloudSyncScreen> self(this);
    if (m_busy || !m_row)
        co_return;
    auto ask = confirmAction(this, m_context.theme.theme(), QStringLiteral("حذف النسخة السحابية؟"),
        QStringLiteral("سيؤدي الحذف إلى إزالة النسخة الحالية وإيقاف المزامنة لمنع إنشاء نسخة بديلة تلقائيًا. "
                       "يمكنك تشغيلها مجددًا في أي وقت."),
        QStringLiteral("حذف النسخة"));
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed || m_busy)
        co_return;
    setBusy(true); // before the step starts: a task runs from its call on
    auto remove = switchOffAndDelete(m_context.state);
    auto finishing = finishStep(std::move(remove),
        {QStringLiteral("حُذفت النسخة وأُوقفت المزامنة."), QStringLiteral("تعذر حذف النسخة السحابية: "), true});
    co_await std::move(finishing);
}

QCoro::Task<> CloudSyncScreen::keepThisComputer()
{
    QPointer<CloudSyncScreen> self(this);
    auto end = endConflict(true);
    co_await std::move(end);
}

QCoro::Task<> CloudSyncScreen::takeCloud()
{
    QPointer<CloudSyncScreen> self(this);
    auto end = endConflict(false);
    co_await std::move(end);
}

QCoro::Task<> CloudSyncScreen::endConflict(bool keepLocal)
{
    QPointer<CloudSyncScreen> self(this);
    if (m_busy)
        co_return;
    auto ask = keepLocal
        ? confirmAction(this, m_context.theme.theme(), QStringLiteral("الإبقاء على بيانات هذا الكمبيوتر؟"),
            kKeepThisComputerText + kKeptAsCopy, QStringLiteral("الإبقاء على بياناتي"), false)
        : confirmAction(this, m_context.theme.theme(), QStringLiteral("اعتماد بيانات السحابة؟"),
            kTakeCloudText + kKeptAsCopy, QStringLiteral("اعتماد السحابة"), false);
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed || m_busy)
        co_return;
    setBusy(true); // before the step starts: a task runs from its call on
    CloudSync &sync = m_context.state.cloudSync();
    auto choice = keepLocal ? sync.keepThisComputersData() : sync.takeCloudData();
    auto finishing = finishStep(std::move(choice),
        {keepLocal ? QStringLiteral("اعتُمدت بيانات هذا الكمبيوتر في السحابة.")
                   : QStringLiteral("اعتُمدت بيانات السحابة على هذا الكمبيوتر."),
            QStringLiteral("تعذر إنهاء الخلاف: "), true});
    co_await std::move(finishing);
}

QCoro::Task<> CloudSyncScreen::restoreCopy(LocalSnapshotCopy copy)
{
    QPointer<CloudSyncScreen> self(this);
    if (m_busy)
        co_return;
    auto ask = confirmAction(this, m_context.theme.theme(), QStringLiteral("استعادة هذه النسخة؟"),
        QStringLiteral("ستحلّ هذه النسخة محل بياناتك الحالية على هذا الكمبيوتر، وتُحفظ بياناتك الحالية أولًا "
                       "نسخةً محلية يمكنك الرجوع إليها."),
        QStringLiteral("استعادة"), false);
    const bool confirmed = co_await std::move(ask);
    if (!self || !confirmed || m_busy)
        co_return;
    setBusy(true); // before the step starts: a task runs from its call on
    auto restore = m_context.state.cloudSync().restoreLocalCopy(copy);
    // The copy's own failure (a file, a refused document) says more than the general sentence.
    auto finishing = finishStep(
        std::move(restore), {QStringLiteral("استُعيدت النسخة."), QStringLiteral("تعذر استعادة النسخة: "), false});
    co_await std::move(finishing);
}

QWidget *createCloudSyncScreen(const ScreenContext &context, QWidget *parent)
{
    return new CloudSyncScreen(context, parent);
}

} // namespace varnelo
