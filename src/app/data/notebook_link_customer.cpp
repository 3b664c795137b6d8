/*
 * Combines customer creation and notebook linking in one outer transaction, with the customer made
 * first because linkMovement rejects an id it cannot find.
 */
#include "data/notebook_link_customer.h"

#include "data/app_database.h"
#include "data/customer_queries.h"
#include "data/link_queries.h"
#include "data/sqlite_connection.h"

namespace varnelo {

QCoro::Task<qint64> linkToNewCustomer(
    AppDatabase &database, NotebookRecord notebook, QString currencyCode, QString description, int kind)
{
    // Captures copies, since the parameters are gone once this function returns its task.
    return database.run([=](SqliteConnection &db) {
        qint64 customerId = 0;
        db.transaction([&] {
            customerId = queries::createCustomer(db, notebook.title, notebook.phone, QString());
            queries::linkMovement(db, notebook.id, customerId, currencyCode, description, kind);
        });
        return customerId;
    });
}

} // namespace varnelo
