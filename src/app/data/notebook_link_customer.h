#pragma once

#include "models/records.h"

#include <QCoroTask>
#include <QString>

namespace varnelo {

class AppDatabase;

// Creates a customer named like the notebook (with its phone) and links the notebook's total to it
// as one transaction, so that a link that fails or is never made leaves no customer behind. Gives
// the new customer's id; throws StateError when the notebook is gone or already linked.
QCoro::Task<qint64> linkToNewCustomer(
    AppDatabase &database, NotebookRecord notebook, QString currencyCode, QString description, int kind);

} // namespace varnelo
