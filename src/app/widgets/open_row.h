#pragma once

#include <QFrame>

#include <functional>

namespace varnelo {

// A row of a list that opens something: a click, Enter or Space, or its context menu's one entry.
class OpenRow : public QFrame {
    Q_OBJECT
public:
    OpenRow(QString menuLabel, QString objectName, QWidget *parent = nullptr);
    std::function<void()> onOpen;

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

private:
    void open();
    QString m_menuLabel;
};

} // namespace varnelo
