#pragma once

#include <QWidget>

class QKeyEvent;
class QLabel;
class QPushButton;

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

} // namespace varnelo
