#pragma once

#include "data/report_overview.h"
#include "screens/screen_context.h"

#include <QCoroTask>
#include <QDate>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

namespace varnelo {

struct Theme;

// The reports tab: the net position per currency over a period (or all time), the customers with
// the largest balances and the newest movements; every row opens the customer's account. The
// store computes the totals and counts; only the rows shown are read.
class ReportsScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kShownMovements = 100;
    static constexpr int kShownBalances = 8;
    static constexpr int kGuideWindowWidth = 1500;

    explicit ReportsScreen(const ScreenContext &context, QWidget *parent = nullptr);

    // Reads the overview for the current period. With `showLoading` the content gives way to the
    // progress indicator; without (a refresh) the old figures stay until the new ones arrive.
    QCoro::Task<> load(bool showLoading = true);
    // Asks for the first (from) or last (to) day of the period and loads when one is chosen.
    QCoro::Task<> pickDate(bool from);
    void setPeriod(std::optional<QDate> from, std::optional<QDate> to);
    void showAllPeriods();

    bool loading() const { return m_loading; }
    std::optional<QDate> fromDate() const { return m_from; }
    std::optional<QDate> toDate() const { return m_to; }
    const std::optional<ReportOverview> &overview() const { return m_overview; }
    QString failure() const { return m_failure; }
    bool guideShown() const;

    // The bounds given to the store: 00:00:00.000 of the first day, 23:59:59.000 of the last.
    static QString lowerBound(QDate day);
    static QString upperBound(QDate day);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void rebuild();
    void applyTheme(const Theme &theme);
    void placeGuide();
    void openCustomer(qint64 customerId);
    // The column the sections are built in: widgets are made inside it, never moved into it.
    QWidget *host() const;
    QWidget *buildDateRow(const Theme &theme);
    // A section's title, with a count at its end when there is one.
    void addSectionTitle(const Theme &theme, const QString &text, const QString &count = {});
    void addTotals(const Theme &theme);
    void addLargestBalances(const Theme &theme);
    void addMovements(const Theme &theme);
    void addFailure(const Theme &theme);

    const ScreenContext m_context;
    std::optional<QDate> m_from, m_to;
    bool m_loading = true;
    bool m_stale = false; // the data changed while hidden: read again when shown
    bool m_undrawn = false; // the state changed while hidden: drawn again when shown
    quint64 m_loadGeneration = 0;
    std::optional<ReportOverview> m_overview;
    QString m_failure;

    QScrollArea *m_scroll;
    QWidget *m_content;
    QVBoxLayout *m_layout;
    QWidget *m_guide;
    QLabel *m_guideBalances, *m_guideMovements;
};

} // namespace varnelo
