#pragma once

#include <QCoroTask>
#include <QDialog>
#include <QString>

class QLabel;

namespace varnelo {

struct Theme;
class ThemeController;

// The service's maintenance notice: a construction icon, its title, the message of the row (or
// the usual sentence) and two choices: work on locally (rejects) or try again (accepts, Enter).
class MaintenanceDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kWidth = 420;

    MaintenanceDialog(const QString &message, ThemeController &theme, QWidget *parent = nullptr);

private:
    void applyTheme(const Theme &theme);

    QLabel *m_icon, *m_title, *m_text;
};

// Shows the notice; true when "إعادة المحاولة" was chosen.
QCoro::Task<bool> showMaintenanceDialog(QWidget *parent, ThemeController &theme, QString message);

} // namespace varnelo
