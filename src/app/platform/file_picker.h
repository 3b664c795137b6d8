#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace varnelo {

// The system's file and folder choosers. None means the user cancelled.
class FilePicker {
public:
    virtual ~FilePicker() = default;
    virtual std::optional<QString> openFile(const QString &title, const QStringList &nameFilters) = 0;
    virtual std::optional<QString> chooseFolder(const QString &title) = 0;
    virtual std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &nameFilters)
        = 0;
};

} // namespace varnelo
