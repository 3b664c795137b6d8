#pragma once

#include <QMainWindow>

#include <QCoroTask>

class QLabel;

namespace varnelo {

class AppDatabase;

// The one top-level window. It shows a summary of the current database until the home shell
// takes its place.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(AppDatabase &database, QWidget *parent = nullptr);

    QCoro::Task<> reload();

private:
    AppDatabase &m_database;
    QLabel *m_summary;
};

} // namespace varnelo
