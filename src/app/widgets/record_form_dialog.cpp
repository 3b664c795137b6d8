/*
 * Builds two small dialogs as coroutines: a form that yields trimmed texts and a question that
 * yields a bool. Each creates its widgets, wires the buttons to accept or reject, suspends in
 * awaitDialog and turns the dialog's result into the return value. The dialog is held in a
 * QPointer because it can be destroyed during the wait, so it is checked again before being
 * touched. The theme reference is read just while the widgets are built, before the suspension.
 */
#include "widgets/record_form_dialog.h"

#include "ui/await_dialog.h"
#include "ui/dialogs.h"
#include "ui/form_keys.h"
#include "ui/theme.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace varnelo {

namespace {

constexpr int kFormWidth = 420;
constexpr int kFieldIcon = 20;

// The stretch comes first, so both buttons sit together at the trailing end of the row, first
// before second in the reading direction.
QHBoxLayout *buttonRow(QVBoxLayout *layout, QPushButton *first, QPushButton *second)
{
    auto *row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(first);
    row->addWidget(second);
    layout->addLayout(row);
    return row;
}

} // namespace

QCoro::Task<std::optional<RecordFormData>> showRecordFormDialog(QWidget *parent, const Theme &theme, QString title,
    QString nameLabel, QString initialName, QString initialPhone, QString initialNotes)
{
    // createFormDialog takes this pointer as its last argument and sets it to the layout that the
    // fields below are added to.
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, title, kFormWidth, layout);

    addFormLabel(layout, dialog, theme, nameLabel);
    auto *name = new QLineEdit(initialName, dialog);
    name->setObjectName(QStringLiteral("name"));
    name->addAction(
        tintedIcon(QStringLiteral(":/icons/form/person.svg"), theme.hint, kFieldIcon * 2), QLineEdit::LeadingPosition);
    layout->addWidget(name);
    auto *nameError = new QLabel(dialog);
    nameError->setObjectName(QStringLiteral("nameError"));
    nameError->setStyleSheet(QStringLiteral("color: %1;").arg(theme.error.name()));
    // A hidden label takes no room in the layout, so the error line opens up when a save without a
    // name shows it.
    nameError->hide();
    layout->addWidget(nameError);

    addFormLabel(layout, dialog, theme, QStringLiteral("رقم الهاتف (اختياري)"));
    auto *phone = new QLineEdit(initialPhone, dialog);
    phone->setObjectName(QStringLiteral("phone"));
    phone->setLayoutDirection(Qt::LeftToRight); // numbers read left to right
    phone->setAlignment(Qt::AlignLeft);
    // This is a hint for on-screen keyboards, not a validator: the phone text is accepted as typed
    // and merely trimmed.
    phone->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // The field is forced left to right, so its trailing end is the right side, where a
    // right-to-left name field has its leading icon.
    phone->addAction(
        tintedIcon(QStringLiteral(":/icons/form/phone.svg"), theme.hint, kFieldIcon * 2), QLineEdit::TrailingPosition);
    layout->addWidget(phone);

    addFormLabel(layout, dialog, theme, QStringLiteral("ملاحظات (اختيارية)"));
    auto *notes = new QPlainTextEdit(initialNotes, dialog);
    notes->setObjectName(QStringLiteral("notes"));
    const int line = notes->fontMetrics().lineSpacing();
    // The height ranges from about two to four text lines plus 20 px for padding: with a line
    // spacing of 18 that is 56 to 92 px. Longer notes scroll.
    notes->setMinimumHeight(line * 2 + 20);
    notes->setMaximumHeight(line * 4 + 20);
    // Tab would otherwise insert a tab character and the focus could not move on to the save
    // button by that key.
    notes->setTabChangesFocus(true);
    notes->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; border: none; border-radius: %2px; padding: 6px 10px; }")
            .arg(theme.input.name())
            .arg(Radius::button));
    layout->addWidget(notes);

    auto *cancel = new QPushButton(QStringLiteral("إلغاء"), dialog);
    cancel->setFlat(true);
    auto *save = new QPushButton(QStringLiteral("حفظ"), dialog);
    save->setObjectName(QStringLiteral("filled"));
    save->setDefault(true);
    buttonRow(layout, cancel, save);

    // "Next" from the name and phone fields moves on; the order is the reading order.
    QWidget::setTabOrder(name, phone);
    QWidget::setTabOrder(phone, notes);
    QWidget::setTabOrder(notes, save);
    setUpFormKeys(dialog, {name, phone, notes}, save);
    QObject::connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    // A name of blanks counts as empty. Returning before accept() keeps the dialog open, with the
    // typed phone and notes intact.
    QObject::connect(save, &QPushButton::clicked, dialog, [dialog, name, nameError] {
        if (name->text().trimmed().isEmpty()) {
            nameError->setText(QStringLiteral("الاسم مطلوب"));
            nameError->show();
            name->setFocus();
            return;
        }
        dialog->accept();
    });

    name->setFocus();
    const int result = co_await awaitDialog(dialog);
    // The fields are children of the dialog and went with it, so their pointers must not be read
    // once it is gone.
    if (!dialog)
        co_return std::nullopt;
    std::optional<RecordFormData> data;
    if (result == QDialog::Accepted)
        data = RecordFormData{name->text().trimmed(), phone->text().trimmed(), notes->toPlainText().trimmed()};
    // Deletion waits for the event loop, so the dialog is not destroyed beneath one of its own
    // handlers that may still be running.
    dialog->deleteLater();
    co_return data;
}

QCoro::Task<bool> askQuestion(QWidget *parent, const Theme &theme, QString iconResource, QString title, QString text,
    QString noLabel, QString yesLabel)
{
    QVBoxLayout *layout = nullptr;
    QPointer<QDialog> dialog = createFormDialog(parent, theme, title, kFormWidth, layout);
    auto *icon = new QLabel(dialog);
    icon->setPixmap(tintedIcon(iconResource, theme.primary, 64).pixmap(32, 32));
    layout->insertWidget(0, icon, 0, Qt::AlignHCenter);
    // An empty text adds no label, which avoids a blank gap between the title and the buttons.
    if (!text.isEmpty()) {
        auto *body = new QLabel(text, dialog);
        body->setWordWrap(true);
        body->setFont(theme.font(TypeScale::body));
        layout->addWidget(body);
    }
    auto *no = new QPushButton(noLabel, dialog);
    no->setFlat(true);
    auto *yes = new QPushButton(yesLabel, dialog);
    yes->setObjectName(QStringLiteral("filled"));
    buttonRow(layout, no, yes);
    QObject::connect(no, &QPushButton::clicked, dialog, &QDialog::reject);
    QObject::connect(yes, &QPushButton::clicked, dialog, &QDialog::accept);
    const int result = co_await awaitDialog(dialog);
    // The result is a plain int, so the answer can still be given when the dialog no longer
    // exists.
    if (dialog)
        dialog->deleteLater();
    co_return result == QDialog::Accepted;
}

} // namespace varnelo
