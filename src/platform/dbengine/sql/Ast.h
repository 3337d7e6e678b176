#pragma once
// The syntax tree of one statement. Column references and aggregates carry
// slots the executor fills when it binds the tree to its tables.
#include "platform/dbengine/Value.h"
#include <QByteArray>
#include <QString>
#include <memory>
#include <vector>

namespace db {

struct Select;

struct Expr {
    enum Kind {
        Literal, Param, Column, Star,       // Star: COUNT(*)
        Neg, Not, And, Or,
        Eq, Ne, Lt, Le, Gt, Ge,
        Add, Sub, Mul, Div, Concat,
        Like, IsNull, Between, InList,
        Func, Aggregate, Cast, Extract, Trim, SubQuery
    };
    Kind kind = Literal;
    int pos = 0;                 // where it stood in the statement
    Value literal;               // Literal
    int paramIndex = 0;          // Param
    QString qualifier, name;     // Column (qualifier may be empty); Func/Aggregate name in capitals
    bool negated = false;        // NOT LIKE, IS NOT NULL, NOT BETWEEN, NOT IN
    bool distinct = false;       // COUNT(DISTINCT x)
    QString option;              // EXTRACT part, TRIM side, CAST type
    int castWidth = 0, castDecimals = 0;
    std::vector<std::unique_ptr<Expr>> args;
    std::unique_ptr<Select> sub;  // SubQuery
    int height = 0;              // of the tree from here down, once the parser has asked; 0 until then

    // Bound by the executor.
    int depth = 0, source = -1, field = -1;   // Column: scope depth, source, field
    int aggSlot = -1;                          // Aggregate: its slot in the group's values
    // A comparison or LIKE of a field with a constant decided on the record
    // bytes: the constant is worked out once, at the first row.
    struct RawTest {
        enum State : unsigned char { Unplanned, Usable, General };
        State state = Unplanned;
        char kind = 0;            // field type: 'D' date, 'Y' year of a date, 'N' number, 'C' text
        bool flipped = false;     // the constant stands on the left
        bool ordered = false;     // text order by bytes: constant and codec plain ASCII
        bool lead = false, trail = false, upper = false, allPercent = false;   // LIKE
        bool whole = false;       // number: a whole number from 1 up, its digits in `bytes`
        int ymd = 0;              // date constant as yyyymmdd
        double number = 0;
        QByteArray bytes;         // text constant in the table's code page; LIKE: the text between the "%"; digits of a whole number
    };
    mutable RawTest raw;
};
using ExprPtr = std::unique_ptr<Expr>;

struct TableRef {
    QString path;        // as written
    QString alias;       // empty when none
    int pos = 0;
};

struct Join {
    enum Type { Inner, Left, Right, Full, Cross };
    Type type = Inner;
    TableRef table;
    ExprPtr on;
};

struct SelectItem {
    ExprPtr expr;        // null for * and q.*
    QString starQualifier;
    bool star = false;
    QString alias;
};

struct OrderItem {
    ExprPtr expr;
    bool desc = false;
};

struct Select {
    bool distinct = false;
    std::vector<SelectItem> items;
    std::vector<TableRef> from;       // comma-separated tables
    std::vector<Join> joins;          // joins after the first table
    ExprPtr where;
    std::vector<ExprPtr> groupBy;
    ExprPtr having;
    std::vector<OrderItem> orderBy;
};

struct ColumnDef {
    QString name;
    char type = 'C';
    int width = 0, decimals = 0;
    int pos = 0;
};

struct Statement {
    enum Kind { SelectStmt, Insert, Update, Delete, Create, Alter, Drop };
    Kind kind = SelectStmt;
    std::unique_ptr<Select> select;            // SELECT, INSERT ... SELECT
    TableRef table;                            // target of the others
    std::vector<QString> columns;              // INSERT column list
    std::vector<std::vector<ExprPtr>> values;  // INSERT VALUES rows
    struct Assign { QString qualifier, column; ExprPtr value; int pos = 0; };
    std::vector<Assign> sets;                  // UPDATE
    ExprPtr where;                             // UPDATE, DELETE
    std::vector<ColumnDef> defs;               // CREATE; ALTER ADD
    std::vector<QString> drops;                // ALTER DROP
    std::vector<bool> alterIsAdd;              // ALTER: the actions in order (true = next def, false = next drop)
    int paramCount = 0;
};

} // namespace db
