#pragma once

#include "models/currency_option.h"
#include "ui/theme.h"

#include <QDialog>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;
class QGridLayout;
class QComboBox;

namespace varnelo {

class BusyIndicator;

// The result line's green and the two movement tints of the assistant's cards.
inline constexpr QRgb kAiResultGreen = 0xFF4F7942;
inline constexpr QRgb kAiOwedToUsGreen = 0xFF26836A;
inline constexpr QRgb kAiWeOweRed = 0xFFBD5543;

// A typed number of the assistant's editors: "," is dropped and "٫" is the decimal point; Arabic
// and Persian digits count. Nothing when the text is blank or does not read as a number.
std::optional<double> parseAiNumber(const QString &text);
// What a number field of the editors takes: digits, ".", "," and "٫".
bool isAiNumberText(const QString &text);
// A real number of an action (a JSON number or its text); nothing when missing or unreadable.
std::optional<double> actionNumber(const QVariant &value);

// The items of an "add_items" action as a ruled table: the first six rows (all once expanded), the
// total, and a warning when a row lacks its quantity or price.
class AiLedgerPreview : public QWidget {
    Q_OBJECT
public:
    static constexpr int kCollapsedRows = 6;
    AiLedgerPreview(const QVariantList &items, const Theme &theme, QWidget *parent = nullptr);
    bool expanded() const { return m_expanded; }
    void setExpanded(bool expanded);

private:
    void build();
    QVariantList m_items;
    Theme m_theme;
    bool m_expanded = false;
    QVBoxLayout *m_layout;
};

// The movement of an "add_movement" action: its direction's tint and arrow, the description and
// the amount in the preview currency.
class AiMovementPreview : public QWidget {
    Q_OBJECT
public:
    AiMovementPreview(
        const QVariantMap &action, const QString &currencyCode, const Theme &theme, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_tint;
};

// The currency an "add_movement" action shows and would be saved in: its own when it is exactly one
// of `codes`, else `fallback`.
QString previewCurrency(const QVariantMap &action, const QList<CurrencyOption> &currencies, const QString &fallback);

// The full-window editor of an action's items before they are saved ("add_items"), or of one row
// with optional values ("update_item", where a blank field keeps the row's value).
class AiLedgerEditor : public QDialog {
    Q_OBJECT
public:
    AiLedgerEditor(const QString &title, const QString &subject, const QVariantList &items, bool optionalValues,
        const Theme &theme, QWidget *parent);
    // The edited items as {"name", "quantity", "unit_price"} maps (optional-values mode: one map of
    // the filled values only).
    QVariantList items() const { return m_result; }
    int rowCount() const;
    QString message() const;
    // Checks the rows and accepts with their values, or shows what is missing.
    void save();

private:
    struct Row {
        QLineEdit *name, *quantity, *price;
        QLabel *total;
        QPushButton *remove;
    };
    void addRow(const QVariantMap &item);
    void removeRow(int index);
    void relayRows();
    void updateTotals();
    void showMessage(const QString &text);

    Theme m_theme;
    bool m_optional;
    QList<Row> m_rows;
    QGridLayout *m_table;
    QLabel *m_total = nullptr;
    QLabel *m_message;
    QWidget *m_tableBox;
    QVariantList m_result;
};

// The dialog "تعديل الحركة" of an "add_movement" action.
class AiMovementEditor : public QDialog {
    Q_OBJECT
public:
    AiMovementEditor(const QVariantMap &action, bool customerField, const QList<CurrencyOption> &currencies,
        const QString &currencyCode, const Theme &theme, QWidget *parent);
    QVariantMap action() const { return m_result; }
    void save();

private:
    void chooseDirection(bool weOwe);

    QVariantMap m_action, m_result;
    bool m_weOwe = false;
    Theme m_theme;
    QLineEdit *m_customer = nullptr;
    QLabel *m_customerError = nullptr;
    QPushButton *m_owedToUs, *m_weOweTile;
    QLineEdit *m_description, *m_amount;
    QLabel *m_amountError;
    QComboBox *m_currency;
    QList<CurrencyOption> m_currencies;
};

// What an action card shows, worked out by the sheet from the runner's descriptions.
struct AiCardView {
    enum class Button { none, confirm, run };
    enum class Border { done, awaiting, plain };
    QString icon; // resource
    QString title;
    bool awaitingBadge = false; // "بانتظار تأكيدك"
    QString subject;
    QStringList choices; // two or more: the ambiguity chips
    QVariantMap action; // for the previews
    QString previewCurrency; // an "add_movement" preview's currency
    QStringList details;
    std::optional<QString> answer, error, result;
    Button button = Button::none;
    bool editable = false;
    bool busy = false;
    Border border = Border::plain;
};

// One proposed action: title, subject, choices, preview, details, answer, error or result, and
// the buttons. Rebuilt from an AiCardView whenever its state changes.
class AiActionCard : public QWidget {
    Q_OBJECT
public:
    explicit AiActionCard(QWidget *parent = nullptr);
    void show(const AiCardView &view, const Theme &theme);
    QPushButton *mainButton() const { return m_main; }
    QPushButton *editButton() const { return m_edit; }
    const AiCardView &view() const { return m_view; }

Q_SIGNALS:
    void chosen(const QString &name);
    void mainPressed();
    void editPressed();

protected:
    void paintEvent(QPaintEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    AiCardView m_view;
    QColor m_border, m_ground;
    QVBoxLayout *m_layout;
    QPushButton *m_main = nullptr, *m_edit = nullptr;
};

} // namespace varnelo
