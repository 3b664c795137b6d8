#pragma once

#include "platform/file_picker.h"

class QFileDialog;
class QWidget;

namespace varnelo {

// A chooser of folders that lists their files as well. Qt's own dialog: the system's folder
// choosers (Windows' among them) show folders only.
QFileDialog *folderDialogShowingFiles(QWidget *parent, const QString &title);

// The native file dialogs through Qt, parented to the program's window.
class DialogFilePicker final : public FilePicker {
public:
    explicit DialogFilePicker(QWidget *parent = nullptr) : m_parent(parent) { }
    void setParentWindow(QWidget *parent) { m_parent = parent; }
    std::optional<QString> openFile(const QString &title, const QStringList &nameFilters) override;
    std::optional<QString> chooseFolder(const QString &title) override;
    QCoro::Task<std::optional<QString>> chooseFolderShowingFiles(QString title) override;
    std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &nameFilters) override;

private:
    QWidget *m_parent;
};

} // namespace varnelo
