/*
 * Builds the account's top bar and switches it between two looks: the name with the search button,
 * and the search field with its close button. Typing and the end of a search go out as
 * queryChanged, and back and refresh as signals of their own, so the bar filters and loads nothing
 * itself.
 */
#include "screens/customer_account_header.h"

#include "ui/theme.h"
#include "widgets/elided_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QToolButton>

namespace varnelo {

// Made in this order, Tab reaches them in it: the search field, back, search, refresh, then the
// close button.
CustomerAccountHeader::CustomerAccountHeader(bool embedded, QWidget *parent)
    : QWidget(parent), m_bar(new QHBoxLayout(this)), m_title(new ElidedLabel({}, this)), m_search(new QLineEdit(this)),
      m_back(new QToolButton(this)), m_searchButton(new QToolButton(this)), m_refresh(new QToolButton(this)),
      m_searchClose(new QToolButton(this))
{
    m_bar->setContentsMargins(16, 10, 16, 6);
    m_back->setText(QStringLiteral("رجوع"));
    m_back->setVisible(!embedded);
    m_bar->addWidget(m_back);
    // The name and the search field both stretch, but only one is visible at a time, so that one
    // takes all the spare width.
    m_bar->addWidget(m_title, 1);
    m_search->setPlaceholderText(QStringLiteral("بحث في الحركات"));
    m_search->hide();
    m_bar->addWidget(m_search, 1);
    m_searchClose->setToolTip(QStringLiteral("إنهاء البحث"));
    m_searchClose->setText(QStringLiteral("×"));
    m_searchClose->hide();
    m_bar->addWidget(m_searchClose);
    m_searchButton->setToolTip(QStringLiteral("بحث في الحركات"));
    m_searchButton->setText(QStringLiteral("بحث"));
    m_bar->addWidget(m_searchButton);
    m_refresh->setText(QStringLiteral("تحديث"));
    m_refresh->setToolTip(QStringLiteral("تحديث (F5)"));
    m_bar->addWidget(m_refresh);

    connect(m_back, &QToolButton::clicked, this, &CustomerAccountHeader::backRequested);
    connect(m_refresh, &QToolButton::clicked, this, &CustomerAccountHeader::refreshRequested);
    connect(m_searchButton, &QToolButton::clicked, this, &CustomerAccountHeader::openSearch);
    connect(m_searchClose, &QToolButton::clicked, this, &CustomerAccountHeader::closeSearch);
    // textEdited reports the user's edits only, so the clear() in closeSearch sends no query by
    // this way.
    connect(m_search, &QLineEdit::textEdited, this, &CustomerAccountHeader::queryChanged);
    auto *endSearch = new QShortcut(QKeySequence(Qt::Key_Escape), m_search);
    // Escape ends the search only while the field itself has the focus; elsewhere the key is left
    // to other handlers.
    endSearch->setContext(Qt::WidgetShortcut);
    connect(endSearch, &QShortcut::activated, m_searchClose, &QToolButton::click);
}

void CustomerAccountHeader::showName(const QString &name, const Theme &theme)
{
    m_title->setText(name); // a long name ends in an ellipsis on a narrow window
    m_title->setToolTip(name);
    m_title->setFont(theme.font(TypeScale::headline, true));
}

void CustomerAccountHeader::addButton(QWidget *button)
{
    // The position is looked up on each call, so added buttons stand in the order they were added,
    // with refresh after them.
    m_bar->insertWidget(m_bar->indexOf(m_refresh), button);
}

void CustomerAccountHeader::openSearch()
{
    m_search->show();
    m_searchClose->show();
    m_title->hide();
    m_searchButton->hide();
    // Comes after show(), since a hidden field cannot take the keyboard focus.
    m_search->setFocus();
}

void CustomerAccountHeader::closeSearch()
{
    m_search->clear();
    m_search->hide();
    m_searchClose->hide();
    m_title->show();
    m_searchButton->show();
    // Sent by hand because clearing the field in code does not raise textEdited; without it the
    // movements would stay filtered by the old query.
    Q_EMIT queryChanged(QString());
}

} // namespace varnelo
