#include "widgets/maintenance_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/theme.h"
#include "ui/theme_controller.h"
#include "widgets/common.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kIconSize = 44;

const QString kTitle = QStringLiteral("فارنيلو في صيانة قصيرة");
const QString kUsualMessage = QStringLiteral("نجري تحسينات على خدمات فارنيلو الآن، وسنعود قريباً.");
const QString kWorkLocally = QStringLiteral("متابعة العمل محلياً");
const QString kRetry = QStringLiteral("إعادة المحاولة");

} // namespace

MaintenanceDialog::MaintenanceDialog(const QString &message, ThemeController &theme, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("maintenanceDialog"));
    setWindowTitle(kTitle);
    setFixedWidth(kWidth);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(22, 20, 22, 16);
    layout->setSpacing(Spacing::s + 2);
    m_icon = new QLabel(this);
    m_icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_icon);
    m_title = new QLabel(kTitle, this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setAlignment(Qt::AlignCenter);
    m_title->setWordWrap(true);
    layout->addWidget(m_title);
    m_text = new QLabel(message.trimmed().isEmpty() ? kUsualMessage : message, this);
    m_text->setObjectName(QStringLiteral("maintenanceText"));
    m_text->setTextFormat(Qt::PlainText);
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_text);
    QPushButton *retry = addDialogButtons(this, layout, kRetry, kWorkLocally);
    retry->setDefault(true);
    connect(retry, &QPushButton::clicked, this, &QDialog::accept);

    applyTheme(theme.theme());
    connect(&theme, &ThemeController::themeChanged, this, &MaintenanceDialog::applyTheme);
    retry->setFocus(Qt::OtherFocusReason);
}

void MaintenanceDialog::applyTheme(const Theme &theme)
{
    setStyleSheet(formDialogStyleSheet(theme));
    m_icon->setPixmap(tintedIcon(QStringLiteral(":/icons/updates/construction.svg"), theme.maintenance, kIconSize * 2)
                          .pixmap(kIconSize, kIconSize));
    m_title->setFont(theme.font(TypeScale::title, true));
    m_text->setFont(theme.font(TypeScale::body));
}

QCoro::Task<bool> showMaintenanceDialog(QWidget *parent, ThemeController &theme, QString message)
{
    auto *dialog = new MaintenanceDialog(message, theme, parent);
    auto waiting = awaitDialogValue<bool>(dialog, [](const MaintenanceDialog &) { return true; });
    const std::optional<bool> retry = co_await std::move(waiting);
    co_return retry.value_or(false);
}

} // namespace varnelo
