#pragma once

#include <QString>
#include <QStringList>

namespace varnelo {

// Starts other programs: an installer as a process of its own that outlives this one, or a file
// handed to the system's default handler.
class ProcessLauncher {
public:
    virtual ~ProcessLauncher() = default;
    // False when the program could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments) = 0;
    // False when the system reported that it could not open the file.
    virtual bool openWithSystem(const QString &path) = 0;
};

// QProcess::startDetached and the system's handler through Qt.
class SystemProcessLauncher final : public ProcessLauncher {
public:
    bool startDetached(const QString &program, const QStringList &arguments) override;
    bool openWithSystem(const QString &path) override;
};

} // namespace varnelo
