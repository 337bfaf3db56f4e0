// The PostgreSQL client library, loaded when a classroom server is first reached: a program
// that works on its file then never maps it and the twenty libraries it needs (Kerberos,
// LDAP, TLS), which would cost every start. The functions the connection uses are defined
// here and pass each call on to the library.
#include <libpq-fe.h>

#include "data/Errors.h"
#include "data/LazyLibrary.h"

namespace {
// Every forwarder below is handed this one object by reference, so all the libpq functions are
// looked up through the same library. That matters because a connection or result made by one
// function is later passed to others: a PGresult from PQexec goes back through PQclear, and the
// copy of the library that allocated it must also free it.
LazyLibrary<DbError>& library() {
    // A function-local static is built on the first call, not at program start, and C++ makes
    // threads that arrive together wait for that single construction. The name carries the major
    // version, 5, because the binary interface declared in libpq-fe.h belongs to that version.
    static LazyLibrary<DbError> lib("libpq.so.5", "клиента PostgreSQL", "libpq5");
    return lib;
}
}  // namespace

// Each function finds its counterpart once and calls it.
#define PG_FORWARD(...) LAZY_FORWARD(library(), __VA_ARGS__)

PG_FORWARD(PGconn*, PQconnectdbParams,
           (const char* const* keywords, const char* const* values, int expand_dbname),
           (keywords, values, expand_dbname))
PG_FORWARD(void, PQfinish, (PGconn * conn), (conn))
PG_FORWARD(void, PQreset, (PGconn * conn), (conn))
PG_FORWARD(char*, PQdb, (const PGconn* conn), (conn))
PG_FORWARD(char*, PQhost, (const PGconn* conn), (conn))
PG_FORWARD(char*, PQport, (const PGconn* conn), (conn))
PG_FORWARD(ConnStatusType, PQstatus, (const PGconn* conn), (conn))
PG_FORWARD(char*, PQerrorMessage, (const PGconn* conn), (conn))
PG_FORWARD(PGresult*, PQexec, (PGconn * conn, const char* query), (conn, query))
PG_FORWARD(PGresult*, PQexecParams,
           (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
            const char* const* paramValues, const int* paramLengths, const int* paramFormats,
            int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
            resultFormat))
PG_FORWARD(ExecStatusType, PQresultStatus, (const PGresult* res), (res))
PG_FORWARD(char*, PQresultErrorField, (const PGresult* res, int fieldcode), (res, fieldcode))
PG_FORWARD(int, PQntuples, (const PGresult* res), (res))
PG_FORWARD(int, PQnfields, (const PGresult* res), (res))
PG_FORWARD(char*, PQfname, (const PGresult* res, int field_num), (res, field_num))
PG_FORWARD(Oid, PQftable, (const PGresult* res, int field_num), (res, field_num))
PG_FORWARD(Oid, PQftype, (const PGresult* res, int field_num), (res, field_num))
PG_FORWARD(char*, PQcmdTuples, (PGresult * res), (res))
PG_FORWARD(char*, PQgetvalue, (const PGresult* res, int tup_num, int field_num),
           (res, tup_num, field_num))
PG_FORWARD(int, PQgetlength, (const PGresult* res, int tup_num, int field_num),
           (res, tup_num, field_num))
PG_FORWARD(int, PQgetisnull, (const PGresult* res, int tup_num, int field_num),
           (res, tup_num, field_num))
PG_FORWARD(void, PQclear, (PGresult * res), (res))
PG_FORWARD(int, PQsendQueryParams,
           (PGconn * conn, const char* command, int nParams, const Oid* paramTypes,
            const char* const* paramValues, const int* paramLengths, const int* paramFormats,
            int resultFormat),
           (conn, command, nParams, paramTypes, paramValues, paramLengths, paramFormats,
            resultFormat))
PG_FORWARD(PGresult*, PQgetResult, (PGconn * conn), (conn))
PG_FORWARD(int, PQenterPipelineMode, (PGconn * conn), (conn))
PG_FORWARD(int, PQexitPipelineMode, (PGconn * conn), (conn))
PG_FORWARD(int, PQpipelineSync, (PGconn * conn), (conn))
PG_FORWARD(void, PQfreemem, (void* ptr), (ptr))
PG_FORWARD(char*, PQencryptPasswordConn,
           (PGconn * conn, const char* passwd, const char* user, const char* algorithm),
           (conn, passwd, user, algorithm))
PG_FORWARD(unsigned char*, PQunescapeBytea, (const unsigned char* strtext, size_t* retbuflen),
           (strtext, retbuflen))
