#pragma once

#include "models/records.h"

#include <QHash>
#include <QWidget>

#include <optional>

namespace varnelo {

struct Theme;

// «سجل الحركات» with the count, then a tile per movement (its kind, description, date and amount),
// a movement whose amount comes from a notebook under a chip that opens it; a hint when there is
// none. A tile takes the focus from Tab; a long press, right-click, the context-menu key or Enter
// asks to manage its movement.
class CustomerMovementList : public QWidget {
    Q_OBJECT
public:
    // `focused` is the movement whose tile takes the focus, as the one before this list had it.
    CustomerMovementList(const QList<FinancialMovement> &movements, const QHash<qint64, qint64> &linkSources,
        std::optional<qint64> focused, const Theme &theme, QWidget *parent = nullptr);

    QWidget *tile(qint64 movementId) const { return m_tiles.value(movementId); }
    // The movement whose tile holds the window's focus (or held it when a form opened over it).
    std::optional<qint64> focusedMovement() const;

Q_SIGNALS:
    void manageRequested(qint64 movementId);
    void sourceRequested(qint64 notebookId);

private:
    QHash<qint64, QWidget *> m_tiles;
};

} // namespace varnelo
