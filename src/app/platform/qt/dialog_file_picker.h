#pragma once

#include "platform/file_picker.h"

class QWidget;

namespace varnelo {

// The native file dialogs through Qt, parented to the program's window.
class DialogFilePicker final : public FilePicker {
public:
    explicit DialogFilePicker(QWidget *parent = nullptr) : m_parent(parent) { }
    void setParentWindow(QWidget *parent) { m_parent = parent; }
    std::optional<QString> openFile(const QString &title, const QStringList &nameFilters) override;
    std::optional<QString> chooseFolder(const QString &title) override;
    std::optional<QString> saveFile(
        const QString &title, const QString &suggestedName, const QStringList &nameFilters) override;

private:
    QWidget *m_parent;
};

} // namespace varnelo
