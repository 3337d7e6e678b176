#pragma once
// Reads the four tables of a request (CERERI, AUT, URB, REGIM) with one
// statement each and builds what the search keeps of them.
#include "search/IndexData.h"

#include <QString>

namespace search {

struct TablePaths {
    QString cereri, aut, urb, regim;
};

// Throws os::Failure when a table cannot be read.
IndexData buildIndex(const TablePaths& tables);

} // namespace search
