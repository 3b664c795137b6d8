/*
 * Builds the movement history as a column of tiles, all in the constructor; a change in the
 * account or theme calls for a new list rather than an update. In a tile, the mouse, the keyboard
 * and the hold timer lead to one callback, which the list turns into manageRequested() with the
 * movement's id. The map from id to tile serves to find a tile from outside and to tell which
 * movement had the focus, so that a rebuilt list can give it back.
 */
#include "screens/customer_movement_list.h"

#include "models/counted_noun.h"
#include "models/money.h"
#include "models/movement_kind.h"
#include "models/timestamp.h"
#include "screens/customer_account.h"
#include "ui/theme.h"
#include "widgets/common.h"
#include "widgets/elided_label.h"
#include "widgets/fitted_label.h"

#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace varnelo {

namespace {

// A movement's row; a long press, right-click, the context-menu key or Enter opens its manage
// sheet. It takes the focus from Tab, so the keyboard reaches every movement.
class MovementTile : public QFrame {
public:
    // Set by the list after construction; the handlers test it because a tile starts without one.
    std::function<void()> onManage;

    MovementTile()
    {
        setFocusPolicy(Qt::StrongFocus);
        m_hold.setSingleShot(true);
        // A press held for 550 ms fires while the button is still down; one released after 300 ms
        // is stopped in mouseReleaseEvent() and does nothing.
        m_hold.setInterval(550);
        QObject::connect(&m_hold, &QTimer::timeout, this, [this] {
            if (onManage)
                onManage();
        });
    }

protected:
    void contextMenuEvent(QContextMenuEvent *) override
    {
        if (onManage)
            onManage();
    }
    void keyPressEvent(QKeyEvent *event) override
    {
        if (activatesItem(event) && onManage) {
            onManage();
            return;
        }
        // Keys that do not activate the tile go on to the base class, which leaves them to the
        // parent widget.
        QFrame::keyPressEvent(event);
    }
    void mousePressEvent(QMouseEvent *event) override
    {
        // Other buttons do not start the timer: a right-click already arrives as a context-menu
        // event and could ask twice if held.
        if (event->button() == Qt::LeftButton)
            m_hold.start();
        QFrame::mousePressEvent(event);
    }
    void mouseReleaseEvent(QMouseEvent *event) override
    {
        m_hold.stop();
        QFrame::mouseReleaseEvent(event);
    }

private:
    QTimer m_hold;
};

// The chip above a movement linked to a notebook.
QToolButton *sourceChip(const Theme &theme, QWidget *parent)
{
    auto *chip = new QToolButton(parent);
    chip->setText(QStringLiteral("من دفتر المعاملات"));
    chip->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    chip->setIcon(tintedIcon(QStringLiteral(":/icons/accounts/link.svg"), theme.primary, 32));
    chip->setStyleSheet(QStringLiteral("color: %1;").arg(theme.primaryInk.name()));
    return chip;
}

// The tile's kind icon, texts and amount.
void fillTile(QFrame *tile, const FinancialMovement &movement, const Theme &theme)
{
    auto *row = new QHBoxLayout(tile);
    const QColor color = movementKindColor(movement.kind);
    auto *icon = new QLabel(tile);
    QColor circle = color;
    circle.setAlphaF(0.12);
    icon->setFixedSize(40, 40);
    icon->setAlignment(Qt::AlignCenter);
    // HexArgb writes the alpha into the colour; the plain name() would drop it and paint the
    // circle solid.
    icon->setStyleSheet(
        QStringLiteral("background: %1; border-radius: %2px;").arg(circle.name(QColor::HexArgb)).arg(Radius::panel));
    icon->setPixmap(
        tintedIcon(QStringLiteral(":/icons/accounts/%1.svg").arg(movementKindIconName(movement.kind)), color, 40)
            .pixmap(20, 20));
    row->addWidget(icon);
    auto *texts = new QVBoxLayout;
    auto *titleLabel = new ElidedLabel(
        movement.description.isEmpty() ? movementKindLabel(movement.kind) : movement.description, tile);
    titleLabel->setFont(theme.font(TypeScale::bodyStrong, true));
    const QDateTime when = parseTimestampText(movement.date);
    // A date that cannot be parsed is shown as stored, so the row still says something about when.
    auto *subtitle = new QLabel(movementKindLabel(movement.kind) + QStringLiteral(" • ")
            + (when.isValid() ? when.toString(QStringLiteral("yyyy/MM/dd")) : movement.date),
        tile);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(theme.hint.name(QColor::HexArgb)));
    texts->addWidget(titleLabel);
    texts->addWidget(subtitle);
    row->addLayout(texts, 1);
    auto *amount = new FittedLabel(formatMinor(movement.amountMinor, movement.currencyCode), tile);
    amount->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(color.name()));
    row->addWidget(amount);
    // A screen reader reads the whole movement.
    tile->setAccessibleName(
        QStringList{titleLabel->text(), subtitle->text(), amount->text()}.join(QStringLiteral("، ")));
}

} // namespace

CustomerMovementList::CustomerMovementList(const QList<FinancialMovement> &movements,
    const QHash<qint64, qint64> &linkSources, std::optional<qint64> focused, const Theme &theme, QWidget *parent)
    : QWidget(parent)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(kAccountGap);
    auto *count = new QLabel(countedText(movements.size(), Counted::Movement), this);
    auto *movementsLabel = new SectionLabel(QStringLiteral("سجل الحركات"), count, this);
    movementsLabel->applyTheme(theme);
    layout->addWidget(movementsLabel);

    if (movements.isEmpty()) {
        auto *empty = new EmptyState(QStringLiteral(":/icons/accounts/book.svg"), QStringLiteral("لا توجد حركات بعد"),
            QStringLiteral("أضف دينًا لك أو عليك، ثم سجل الدفعات مع الحفاظ على تاريخ الحركة."), this);
        empty->applyTheme(theme);
        layout->addWidget(empty);
    }
    for (const auto &movement : movements) {
        if (linkSources.contains(movement.id)) {
            auto *chip = sourceChip(theme, this);
            // The id is captured by value: the map belongs to the caller and may be gone by the
            // time of a click.
            const qint64 source = linkSources.value(movement.id);
            connect(chip, &QToolButton::clicked, this, [this, source] { Q_EMIT sourceRequested(source); });
            layout->addWidget(chip, 0, Qt::AlignLeading);
        }
        auto *tile = new MovementTile;
        tile->setParent(this);
        tile->setObjectName(QStringLiteral("movement"));
        // The transparent border holds the 2px that the focus border will use, so nothing shifts
        // as the focus moves. The object name limits the rule to the tile, since a QLabel inside
        // it is a QFrame too.
        tile->setStyleSheet(QStringLiteral("QFrame#movement { background: %1; border-radius: %2px; border: 2px solid "
                                           "transparent; } QFrame#movement:focus { border-color: %3; }")
                                .arg(theme.card.name())
                                .arg(Radius::field)
                                .arg(theme.primaryInk.name()));
        const qint64 id = movement.id;
        tile->onManage = [this, id] { Q_EMIT manageRequested(id); };
        m_tiles.insert(id, tile);
        fillTile(tile, movement, theme);
        layout->addWidget(tile);
        // An empty optional equals no id, so without a previous focus, or when its movement was
        // deleted, no tile takes it.
        if (focused == id)
            tile->setFocus();
    }
    // Last in the account, the list takes the rest of its height; the tiles stand at the top (the
    // hint without movements shares the room below).
    layout->addStretch();
}

std::optional<qint64> CustomerMovementList::focusedMovement() const
{
    // The window remembers its focus widget while a dialog is active, when hasFocus() on the tile
    // would be false. With the focus on a chip or outside the list, no tile matches and the result
    // is empty.
    const QWidget *windowFocus = window()->focusWidget();
    for (auto it = m_tiles.cbegin(); it != m_tiles.cend(); ++it)
        if (it.value() == windowFocus)
            return it.key();
    return std::nullopt;
}

} // namespace varnelo
