#pragma once

#include <QWidget>

class QDialog;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

namespace varnelo {

struct Theme;

// A centred icon on a soft circle, a title and a message, for lists with nothing to show.
class EmptyState : public QWidget {
    Q_OBJECT
public:
    EmptyState(QString iconResource, const QString &title, const QString &message, QWidget *parent = nullptr);
    void applyTheme(const Theme &theme);
    void setTexts(const QString &title, const QString &message);
    QString title() const;

private:
    QString m_icon;
    QLabel *m_circle, *m_title, *m_message;
};

// A bold label that fills its row, with an optional element after it.
class SectionLabel : public QWidget {
    Q_OBJECT
public:
    SectionLabel(const QString &text, QWidget *trailing = nullptr, QWidget *parent = nullptr);
    void applyTheme(const Theme &theme);

private:
    QLabel *m_text;
};

// A 42 × 42 rounded square tinted with a colour, holding an icon in that colour.
class IconPill : public QWidget {
    Q_OBJECT
public:
    IconPill(QString iconResource, QColor color, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_icon;
    QColor m_color;
};

// The second line of a customer or notebook tile: the phone, or "لا يوجد رقم هاتف".
QString phoneLineText(const QString &phone);

// Whether a key press activates a focused list item: Enter or Space without modifiers.
bool activatesItem(const QKeyEvent *event);

// A capsule button on a gradient of the primary colour, with a plus icon ("إضافة عميل", "دفتر جديد").
void styleCapsuleButton(QPushButton *button, const Theme &theme);

// A quiet button outlined in the divider colour with its text in the primary colour ("رفع شعار",
// the period choices); Enter never presses it unless it has the focus.
void styleOutlinedButton(QPushButton *button, const Theme &theme);

// A button on the tinted ground of the primary colour: the page's style sheet draws every
// `tonal` button; Enter never presses it unless it has the focus.
QPushButton *tonalButton(const QString &text, const QString &objectName, QWidget *parent);

// Letters typed or pasted into `field` turn upper case as they arrive (currency and colour codes).
void upperCaseAsTyped(QLineEdit *field);

// The parts of a form field that the small dialogs share: a label above it in the hint colour, and
// an error line under it in the error colour that stays hidden while it has no text.
QLabel *addFieldLabel(QVBoxLayout *layout, const Theme &theme, const QString &text);
QLabel *addFieldError(QVBoxLayout *layout, const Theme &theme, const QString &objectName);
void setFieldError(QLabel *error, const QString &message);
// The closing row of a small dialog: "إلغاء" (or `dismiss`; rejects) and the filled button of its
// action, which is returned for the caller to connect.
QPushButton *addDialogButtons(
    QDialog *dialog, QVBoxLayout *layout, const QString &action, const QString &dismiss = QStringLiteral("إلغاء"));

} // namespace varnelo
