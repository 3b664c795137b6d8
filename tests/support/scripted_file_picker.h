#pragma once

#include "platform/file_picker.h"

#include <QList>

#include <functional>
#include <utility>

namespace varnelo::test {

// A file picker that plays the user's answers in order (none: cancelled) and remembers what each
// chooser was asked.
struct ScriptedFilePicker final : FilePicker {
    QList<std::optional<QString>> answers;
    QStringList titles;
    QList<QStringList> filters;
    std::function<void()> whileOpen; // what happens while a chooser is open (its own event loop)

    std::optional<QString> openFile(const QString &title, const QStringList &nameFilters) override
    {
        if (whileOpen)
            std::exchange(whileOpen, {})();
        return answer(title, nameFilters);
    }
    std::optional<QString> chooseFolder(const QString &title) override { return answer(title, {}); }
    // Recorded with the filter "*": the chooser showed the files.
    QCoro::Task<std::optional<QString>> chooseFolderShowingFiles(QString title) override
    {
        co_return answer(title, {QStringLiteral("*")});
    }
    std::optional<QString> saveFile(const QString &title, const QString &, const QStringList &nameFilters) override
    {
        return answer(title, nameFilters);
    }

private:
    std::optional<QString> answer(const QString &title, const QStringList &nameFilters)
    {
        titles.append(title);
        filters.append(nameFilters);
        return answers.isEmpty() ? std::nullopt : answers.takeFirst();
    }
};

} // namespace varnelo::test
