#pragma once

#include <QCoroTask>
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
    // A folder chooser that lists the files inside the folders too, for a user looking for the
    // folder that holds a given file. Awaited: it runs no event loop of its own.
    virtual QCoro::Task<std::optional<QString>> chooseFolderShowingFiles(QString title) = 0;
    virtual std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &nameFilters)
        = 0;
};

} // namespace varnelo
