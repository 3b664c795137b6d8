#pragma once

#include "ui/theme.h"

#include <QCoroTask>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace varnelo {

class BusyIndicator;
class ProfileBackend;

// The signed-in user's own WhatsApp number in their cloud profile: a card on the profile screen
// (the saved number with edit and delete, or the fields), or the content of the daily dialog
// (the fields, "لا تُظهر هذا مرة أخرى", "لاحقاً" and "تم").
class ContactEditor : public QWidget {
    Q_OBJECT
public:
    // Saves the number (none removes it); `skip`: not to be asked again. Fails with any error.
    using SaveContact = std::function<QCoro::Task<>(std::optional<QString> phone, bool skip)>;

    static constexpr int kDialCodeWidth = 88;

    ContactEditor(
        const QVariantMap &profile, bool dialog, SaveContact save, const Theme &theme, QWidget *parent = nullptr);

    void applyTheme(const Theme &theme);
    // Submits the fields (the "تم" and "حفظ الرقم" buttons, Enter in the number field).
    QCoro::Task<> submit();
    // The dialog's "لاحقاً": with the box ticked, saves no number and not to be asked again.
    QCoro::Task<> later();
    // The card's delete button: the number is removed.
    QCoro::Task<> removeNumber();

    std::optional<QString> savedNumber() const { return m_saved; }
    bool editing() const { return m_editing; }
    bool busy() const { return m_busy; }
    QString errorText() const;
    QLineEdit *dialCodeField() const { return m_dialCode; }
    QLineEdit *numberField() const { return m_number; }
    QCheckBox *doNotAskAgain() const { return m_doNotAsk; }
    QPushButton *laterButton() const { return m_later; }
    QPushButton *submitButton() const { return m_submit; }

Q_SIGNALS:
    // The dialog's work is done (a save went through, or "لاحقاً").
    void closeRequested();
    // The card's outcome, for the page's message bar.
    void saved(const QString &message);

private:
    QCoro::Task<> save(std::optional<QString> phone, bool skip);
    void setEditing(bool editing);
    void setBusy(bool busy);
    void setError(const QString &error);
    void showSaved();

    const bool m_dialog;
    SaveContact m_saveContact;
    std::optional<QString> m_saved;
    bool m_editing;
    bool m_busy = false;
    Theme m_theme;

    QLabel *m_logo, *m_title = nullptr, *m_savedLabel = nullptr, *m_sudan, *m_hint, *m_error, *m_footer;
    QLabel *m_dialCodeLabel, *m_numberLabel;
    QLabel *m_intro = nullptr;
    QToolButton *m_edit = nullptr, *m_delete = nullptr;
    QWidget *m_fields;
    QLineEdit *m_dialCode, *m_number;
    QCheckBox *m_doNotAsk = nullptr;
    QPushButton *m_later = nullptr, *m_submit, *m_cancel = nullptr;
    BusyIndicator *m_progress = nullptr;
};

// Saves through the signed-in user's profile on the backend.
ContactEditor::SaveContact saveContactThrough(ProfileBackend *backend);

// The daily dialog over `parent`: "أضف رقم واتساب" with the editor in its first-prompt mode. Ends
// when it closes.
QCoro::Task<> showContactEditorDialog(
    QWidget *parent, const Theme &theme, QVariantMap profile, ContactEditor::SaveContact save);

} // namespace varnelo
