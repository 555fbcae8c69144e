/*
 * Keeps a process-wide list of extra setup functions. Each new connection runs them after the
 * store's own collation and search-text function.
 */
#include "store/connection_setup.h"

#include "store/collation.h"
#include "store/search_text.h"

#include <algorithm>
#include <sqlite3.h>
#include <vector>

namespace qly::store {

namespace {
std::vector<ConnectionSetup>& setups()
{
    // Created on first call, so its construction order against other statics does not matter.
    static std::vector<ConnectionSetup> list;
    return list;
}
} // namespace

void addConnectionSetup(ConnectionSetup setup)
{
    auto& list = setups();
    if (std::find(list.begin(), list.end(), setup) == list.end())
        list.push_back(setup);
}

int setUpConnection(sqlite3* db)
{
    if (const int rc = installCollation(db); rc != SQLITE_OK)
        return rc;
    if (const int rc = installSearchText(db); rc != SQLITE_OK)
        return rc;
    // Stops at the first failure; later setups do not run on that connection.
    for (ConnectionSetup setup : setups()) {
        if (const int rc = setup(db); rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

} // namespace qly::store
