#pragma once

#include <QListView>
#include <QTimer>

#include <functional>

namespace varnelo {

// A list of records drawn by a delegate: a tap (or enter) opens a record; a long press,
// right-click or the context-menu key manages it. Records are told apart by the id in `idRole`.
class RecordListView : public QListView {
public:
    static constexpr int kLongPressMs = 550;

    RecordListView(int idRole, QWidget *parent = nullptr);
    std::function<void(qint64)> onOpen;
    std::function<void(qint64)> onManage;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    qint64 idOf(const QModelIndex &index) const;

    int m_idRole;
    QTimer m_press;
    QModelIndex m_pressed;
    bool m_longPressed = false;
};

} // namespace varnelo
