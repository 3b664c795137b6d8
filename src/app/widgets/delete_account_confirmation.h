#pragma once

#include <QCoroTask>
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace varnelo {

struct Theme;

// The last question before the cloud account is deleted for good: the account's email, what goes,
// a field where "حذف حسابي" must be typed and a box to tick. "حذف نهائي" is enabled only while
// both are right; it accepts the dialog.
class DeleteAccountConfirmationDialog : public QDialog {
    Q_OBJECT
public:
    static const QString kPhrase;

    DeleteAccountConfirmationDialog(const QString &email, const Theme &theme, QWidget *parent = nullptr);

    // The field's trimmed text is the phrase and the box is ticked.
    bool confirmable() const;
    QLineEdit *phraseField() const { return m_phrase; }
    QCheckBox *understood() const { return m_understood; }
    QPushButton *deleteButton() const { return m_delete; }

private:
    void updateButton();

    QLineEdit *m_phrase;
    QCheckBox *m_understood;
    QPushButton *m_delete;
};

// Asks over `parent`; true only when "حذف نهائي" was chosen.
QCoro::Task<bool> confirmAccountDeletion(QWidget *parent, const Theme &theme, QString email);

} // namespace varnelo
