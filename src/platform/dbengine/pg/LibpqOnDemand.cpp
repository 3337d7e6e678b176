// libpq is loaded when the first connection is made, not when the program
// starts: with its TLS, Kerberos and LDAP libraries it is a third of the
// start-up of a prm2-tool command that never meets a server. The functions
// the backend calls are defined here under libpq's own names and hand over
// to the loaded library; a function used anywhere else must be added below
// (the link says which).
#include "platform/os/Failure.h"
#include <libpq-fe.h>

#include <dlfcn.h>
#include <mutex>

namespace {

// One row per function: name, return type, parameter list, and the arguments to pass on. The list
// is expanded three times below, into a pointer, its lookup and a forwarder, so a new row here is
// enough to add a function.
#define PRM_LIBPQ_FUNCTIONS(X)                                                                   \
    X(PQconnectdbParams, PGconn*, (const char* const* k, const char* const* v, int e), (k, v, e)) \
    X(PQfinish, void, (PGconn * c), (c))                                                          \
    X(PQreset, void, (PGconn * c), (c))                                                           \
    X(PQstatus, ConnStatusType, (const PGconn* c), (c))                                           \
    X(PQtransactionStatus, PGTransactionStatusType, (const PGconn* c), (c))                       \
    X(PQerrorMessage, char*, (const PGconn* c), (c))                                              \
    X(PQsetNoticeProcessor, PQnoticeProcessor, (PGconn * c, PQnoticeProcessor p, void* a), (c, p, a)) \
    X(PQexecParams, PGresult*,                                                                    \
      (PGconn * c, const char* s, int n, const Oid* t, const char* const* v, const int* l, const int* f, int r), \
      (c, s, n, t, v, l, f, r))                                                                   \
    X(PQresultStatus, ExecStatusType, (const PGresult* r), (r))                                   \
    X(PQntuples, int, (const PGresult* r), (r))                                                   \
    X(PQnfields, int, (const PGresult* r), (r))                                                   \
    X(PQfname, char*, (const PGresult* r, int f), (r, f))                                         \
    X(PQftype, Oid, (const PGresult* r, int f), (r, f))                                           \
    X(PQfmod, int, (const PGresult* r, int f), (r, f))                                            \
    X(PQcmdTuples, char*, (PGresult * r), (r))                                                    \
    X(PQgetvalue, char*, (const PGresult* r, int t, int f), (r, t, f))                            \
    X(PQgetlength, int, (const PGresult* r, int t, int f), (r, t, f))                             \
    X(PQgetisnull, int, (const PGresult* r, int t, int f), (r, t, f))                             \
    X(PQclear, void, (PGresult * r), (r))

struct Libpq {
#define PRM_LIBPQ_POINTER(name, ret, params, args) ret(*name) params = nullptr;
    PRM_LIBPQ_FUNCTIONS(PRM_LIBPQ_POINTER)
#undef PRM_LIBPQ_POINTER
};

// The first call loads the library and fills the table; later calls reuse it. A failed load is
// kept too: each later call throws the same reason without trying again, so a package installed
// meanwhile is noticed only after a restart.
const Libpq& libpq()
{
    static Libpq lib;
    static QString failure;
    static std::once_flag once;
    // Threads that arrive during the first load wait here until it ends, so none sees a
    // half-filled table.
    std::call_once(once, [] {
        // RTLD_NOW makes an unresolved symbol fail here, with a message, instead of in the middle
        // of a later call.
        void* h = ::dlopen("libpq.so.5", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            failure = QString::fromLocal8Bit(::dlerror());
            return;
        }
// The lookup goes through the handle, so it finds the library's function and not the forwarder of
// the same name below, which would call itself. The first missing name is the one reported, and a
// single missing function refuses the whole library.
#define PRM_LIBPQ_RESOLVE(name, ret, params, args)                                   \
    lib.name = reinterpret_cast<ret(*) params>(::dlsym(h, #name));                   \
    if (!lib.name && failure.isEmpty())                                              \
        failure = QStringLiteral("functia %1 lipseste").arg(QLatin1String(#name));
        PRM_LIBPQ_FUNCTIONS(PRM_LIBPQ_RESOLVE)
#undef PRM_LIBPQ_RESOLVE
    });
    // Thrown outside call_once on purpose: an exception leaving the lambda would keep the flag
    // unset and repeat the load at the next call.
    if (!failure.isEmpty())
        throw os::Failure(QStringLiteral("Biblioteca PostgreSQL (libpq.so.5) nu poate fi incarcata: %1. Instalati pachetul libpq5.")
                              .arg(failure));
    return lib;
}

} // namespace

extern "C" {
// PQntuples, for example, becomes a function that returns libpq().PQntuples(r). The same "return"
// also serves the void functions, since C++ lets them return a void call.
#define PRM_LIBPQ_FORWARD(name, ret, params, args) \
    ret name params { return libpq().name args; }
PRM_LIBPQ_FUNCTIONS(PRM_LIBPQ_FORWARD)
#undef PRM_LIBPQ_FORWARD
}
