#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>

class QWidget;

namespace varnelo {

struct Theme;

struct RecordFormData {
    QString name;
    QString phone;
    QString notes;
};

// The small name, phone and notes form used to add and edit customers and notebooks. Gives the
// three texts trimmed when the user saves, nothing when the form is cancelled or dismissed. The
// name is checked only when saving ("الاسم مطلوب").
QCoro::Task<std::optional<RecordFormData>> showRecordFormDialog(QWidget *parent, const Theme &theme, QString title,
    QString nameLabel, QString initialName = {}, QString initialPhone = {}, QString initialNotes = {});

// A yes/no question in a small dialog; true for the second button.
QCoro::Task<bool> askQuestion(QWidget *parent, const Theme &theme, QString iconResource, QString title, QString text,
    QString noLabel, QString yesLabel);

} // namespace varnelo
