#pragma once

#include "app_state/cloud_sync.h"
#include "app_state/customer_order.h"
#include "app_state/record_search.h"
#include "async/operation_tracker.h"
#include "async/serial_queue.h"
#include "data/app_database.h"
#include "models/currency_option.h"
#include "platform/app_lock_store.h"

#include <QByteArray>
#include <QColor>
#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <optional>

namespace varnelo {

class SecureStore;

// The one object every screen observes: which account database is in use, the lists, the search
// text and tab, and every preference of the account's settings table. Operations store their
// value before they notify (changed()). Its implementation is kept by concern: the account open
// (app_state_account.cpp), the lists and the records' changes (app_state_lists.cpp), the
// preferences (app_state_preferences.cpp), this computer's lock (app_state_app_lock.cpp) and the
// operations' lifetime (app_state.cpp).
class AppState : public QObject {
    Q_OBJECT

public:
    static constexpr QRgb kDefaultPrimary = 0xFF4F7942;
    static constexpr QRgb kReplacedPrimary = 0xFFF4511E;
    static constexpr QRgb kDefaultInk = 0xFF202020;
    static constexpr double kMinFontScale = 0.85;
    static constexpr double kMaxFontScale = 1.35;
    static constexpr int kListRefreshDelayMs = 400;
    static constexpr int kStoreDescriptionLimit = 50;
    static const QString kOwnerKey;
    static const QString kDefaultFontFamily;

    AppState(AppDatabase &database, SecureStore &secureStore, QString supportFolder, QObject *parent = nullptr);

    // ---- the account open
    AppDatabase &database() const { return *m_database; }
    const std::optional<QString> &activeAccountId() const { return m_activeAccountId; }
    bool hasAccountProfile() const { return m_hasAccountProfile; }
    bool automaticSyncEnabled() const { return m_automaticSyncEnabled; }
    // The account's switch as the backend now holds it (the cloud sync screen changed it).
    void setAutomaticSyncFlag(bool enabled) { m_automaticSyncEnabled = enabled; }
    // The program's own folder of this computer (imported fonts, local copies of the data).
    const QString &supportFolder() const { return m_supportFolder; }

    // Automatic cloud sync of the open account (its status, passes and the cloud sync screen's
    // operations).
    CloudSync &cloudSync() const { return *m_cloudSync; }
    // Sync may run: a profile with sync on is applied and the open account is not being deleted.
    bool hasAutomaticCloudSync() const;

    // Account deletion (app_state_deletion.cpp): while it runs, for the account whose server
    // deletion started without its local wipe ending, and for the accounts deleted in this run,
    // nothing is loaded, refreshed or synced.
    static constexpr std::chrono::seconds kDeletionSyncWait{20};
    bool accountDeletionInProgress = false;
    std::optional<QString> pendingDeletedAccountId;
    QSet<QString> deletedAccountIds;
    bool isBlockedAccount(const QString &accountId) const;
    // Stops sync and waits for the account selection and the sync pass that run (at most 20 s for
    // the pass). The open account must be `accountId` and no deletion may run.
    QCoro::Task<> prepareAccountDeletion(QString accountId);
    // The server deleted the account: the state goes to the signed-out database and forgets the
    // account whatever `purge` (the wipe of the files of the database that was open) does; a
    // failure of the purge is thrown afterwards.
    using LocalDataPurge = std::function<QCoro::Task<>(AppDatabase &)>;
    QCoro::Task<> completeAccountDeletion(QString accountId, LocalDataPurge purge);
    // The deletion stopped before the server confirmed it. When the server had begun
    // (`deletionStarted`) the account stays closed, with sync off, until the deletion is retried.
    void cancelAccountDeletion(bool deletionStarted);

    QCoro::Task<> selectCommercialAccountDatabase(QString accountId);
    void setCommercialProfile(const std::optional<QVariantMap> &profile);
    // Reads the account's settings and lists again. `keepPlace` keeps the tab and the search (a
    // restore from the cloud that arrives while the user works).
    QCoro::Task<> initialize(bool keepPlace = false);

    // ---- lists and navigation
    const QList<NotebookRecord> &notebooks() const { return m_notebooks; }
    const QList<CustomerRecord> &customers() const { return m_customers; }
    int tab() const { return m_tab; }
    const QString &searchText() const { return m_searchText; }
    QList<NotebookRecord> visibleNotebooks() const;
    QList<CustomerRecord> visibleCustomers() const;
    void setSearchText(const QString &text);
    void setTab(int index);
    QCoro::Task<> refresh();
    void scheduleListRefresh();
    bool listRefreshPending() const { return m_listRefresh.isActive(); }

    // ---- data operations: forwarded to the store, then the lists are refreshed
    QCoro::Task<qint64> createCustomer(QString name, QString phone, QString notes = {});
    QCoro::Task<qint64> createNotebook(QString title, QString phone, QString notes = {});
    QCoro::Task<> updateCustomer(qint64 id, QString name, QString phone, QString notes);
    QCoro::Task<> archiveCustomer(qint64 id);
    QCoro::Task<> updateNotebook(qint64 id, QString title, QString phone, QString notes);
    QCoro::Task<> archiveNotebook(qint64 id, bool deleteMovements);
    // A write of the notebook editor. It is dropped when `source` (the database the editor loaded
    // its rows from) is no longer the current one: the account changed while it was open. With
    // `addMissingPages` (a row below the last page) the pages up to the row's are added with it.
    QCoro::Task<> saveEntry(qint64 notebookId, int pageNumber, int rowIndex, QString itemName, double quantity,
        MinorUnits unitPriceMinor, QString notes, AppDatabase *source = nullptr, bool addMissingPages = false);

    // ---- operations
    // Stops a scheduled refresh and finishes when no operation of the state is running any more.
    // The owner awaits it before destroying the state. An operation that outlives the state all
    // the same ends with an error (Running::check) instead of resuming into a destroyed object.
    QCoro::Task<> drain();
    // Held by work that runs on the state's behalf outside it (the editor's queued row writes), so
    // that drain() waits for it too.
    OperationTracker::Token beginOperation() { return m_operations.begin(); }

    // ---- preferences
    const QMap<QString, QString> &settings() const { return m_settings; }
    // The three colours that always open the palette and cannot be removed.
    static bool isDefaultPaletteColor(const QColor &color);
    QColor primaryColor() const { return m_primaryColor; }
    QColor inkColor() const; // the ink rule: chosen from the primary colour's brightness when automatic
    bool automaticInk() const { return m_automaticInk; }
    const QList<QColor> &palette() const { return m_palette; }
    bool darkMode() const { return m_darkMode; }
    bool continuousNotebook() const { return m_continuousNotebook; }
    double fontScale() const { return m_fontScale; }
    const QString &defaultCurrency() const { return m_defaultCurrency; }
    CustomerOrder customerOrder() const { return m_customerOrder; }
    const QString &fontFamily() const { return m_fontFamily; }
    const std::optional<QString> &customFontPath() const { return m_customFontPath; }
    const QString &storeDescription() const { return m_storeDescription; }
    const QString &storePhone() const { return m_storePhone; }
    const QString &storeCountry() const { return m_storeCountry; }
    const std::optional<QByteArray> &storeLogo() const { return m_storeLogo; }

    QCoro::Task<> setDarkMode(bool on);
    QCoro::Task<> setContinuousNotebook(bool on);
    QCoro::Task<> setPrimaryColor(QColor color);
    QCoro::Task<> addCustomColor(QColor color);
    QCoro::Task<> removeCustomColor(QColor color);
    QCoro::Task<> setInkColor(QColor color, bool automatic = false);
    QCoro::Task<> setFontScale(double scale);
    QCoro::Task<> setSystemFont(QString family);
    QCoro::Task<> importFontBytes(QByteArray bytes, QString extension);
    QCoro::Task<> setDefaultCurrency(QString code);
    QCoro::Task<> setCustomerOrder(CustomerOrder order);
    QCoro::Task<bool> addCurrency(CurrencyOption currency);
    // The refusal's text, or none when the currency was removed.
    QCoro::Task<std::optional<QString>> removeCurrency(QString code);
    QCoro::Task<> saveStorePrintProfile(
        QString country, QString description, std::optional<QByteArray> logo, QString phone, bool replaceLogo);

    // ---- the lock of this computer (the same in every account)
    // The PIN lock counts only while a PIN that can be checked is saved: a lock that nothing could
    // open never locks.
    AppLockKind appLockKind() const { return m_lockKind; }
    bool biometricLockEnabled() const { return m_lockKind == AppLockKind::Biometric; }
    bool pinLockEnabled() const { return m_lockKind == AppLockKind::Pin && m_lockPinSet; }
    bool lockPinSet() const { return m_lockPinSet; }
    // The last reading of this computer's lock failed (the system's store could not be reached).
    bool appLockUnreadable() const { return m_lockUnreadable; }
    // Switches this computer's lock. The PIN lock needs a PIN saved first (StateError otherwise).
    QCoro::Task<> setAppLock(AppLockKind kind);
    // Reads this computer's lock again (after its PIN was saved or removed) and notifies.
    QCoro::Task<> reloadAppLock();

Q_SIGNALS:
    // Every screen rebuilds what it shows.
    void changed();
    // The lists were read again from the store (after a change of data); figures computed from
    // the store beside the lists (the accounts overview) are read again too.
    void listsRefreshed();

private:
    // Every operation holds one while it runs; check() after an awaited step throws when the
    // state was destroyed meanwhile, before any member is touched.
    struct Running {
        OperationTracker::Token token;
        QPointer<AppState> self;
        void check() const;
    };
    Running running();

    QCoro::Task<> refreshWhenDue();

    void resetPreferences();
    void readSettings();
    // Puts right what was read: the replaced primary colour becomes the default (stored so), a
    // custom font that no longer loads gives way to the default family.
    QCoro::Task<> repairReadPreferences();
    QCoro::Task<> storeColors();
    // Sets a switch, stores it as "true"/"false" and notifies.
    QCoro::Task<> storeFlag(bool &field, QString key, bool on);
    QCoro::Task<> store(QString key, QString value);
    QCoro::Task<> storeCustomCurrencies();
    // Registers a font file under a family name of its own; false when it cannot be loaded.
    bool loadCustomFont(const QString &path);

    // Reads the computer's lock; a store that cannot be read leaves the lock as it was known.
    QCoro::Task<> loadAppLock();

    // the account open
    AppDatabase *m_database;
    SecureStore &m_secureStore;
    QString m_supportFolder;
    std::optional<QString> m_activeAccountId;
    bool m_hasAccountProfile = false;
    bool m_automaticSyncEnabled = true;

    // the lists
    QList<NotebookRecord> m_notebooks;
    QList<CustomerRecord> m_customers;
    int m_tab = 0;
    QString m_searchText;

    // the preferences, and the settings table they are read from
    QMap<QString, QString> m_settings;
    QColor m_primaryColor;
    QColor m_inkColor;
    bool m_automaticInk = true;
    QList<QColor> m_palette;
    bool m_darkMode = false;
    bool m_continuousNotebook = false;
    double m_fontScale = 1.0;
    QString m_defaultCurrency;
    CustomerOrder m_customerOrder = CustomerOrder::LastMovement;
    QString m_fontFamily;
    std::optional<QString> m_customFontPath;
    QString m_storeDescription, m_storePhone, m_storeCountry;
    std::optional<QByteArray> m_storeLogo;

    // the lock
    AppLockKind m_lockKind = AppLockKind::Off;
    bool m_lockPinSet = false;
    bool m_lockUnreadable = false;

    QTimer m_listRefresh;
    CloudSync *m_cloudSync; // a child: passes check it after every await
    SerialQueue m_selections;
    OperationTracker m_operations;
    RecordSearch m_search{m_operations}; // after the tracker it holds tokens of
};

} // namespace varnelo
