#include "main/main_window.h"

#include "data/app_database.h"
#include "models/app_error.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kMinimumWidth = 420;
constexpr int kMinimumHeight = 600;
constexpr int kDefaultWidth = 1280;
constexpr int kDefaultHeight = 800;

} // namespace

MainWindow::MainWindow(AppDatabase &database, QWidget *parent)
    : QMainWindow(parent), m_database(database), m_summary(new QLabel(this))
{
    setWindowTitle(QStringLiteral("Varnelo"));
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    resize(kDefaultWidth, kDefaultHeight);
    auto *central = new QWidget(this);
    auto *layout = new QVBoxLayout(central);
    auto *title = new QLabel(QStringLiteral("دفاتر الحسابات"), central);
    QFont titleFont = title->font();
    titleFont.setPointSizeF(titleFont.pointSizeF() * 2);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);
    m_summary->setAlignment(Qt::AlignCenter);
    m_summary->setText(QStringLiteral("جارٍ التحميل…"));
    layout->addStretch();
    layout->addWidget(title);
    layout->addWidget(m_summary);
    layout->addStretch();
    setCentralWidget(central);
}

QCoro::Task<> MainWindow::reload()
{
    QPointer<MainWindow> self(this);
    try {
        const auto customers = co_await m_database.customers();
        const auto notebooks = co_await m_database.notebooks();
        if (!self)
            co_return;
        m_summary->setText(QStringLiteral("العملاء: %1 — الدفاتر: %2").arg(customers.size()).arg(notebooks.size()));
    } catch (const AppError &error) {
        if (self)
            m_summary->setText(QStringLiteral("تعذر فتح قاعدة البيانات: ") + error.message());
    }
}

} // namespace varnelo
