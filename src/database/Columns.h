#pragma once
// The one description of the columns of the five tables: how each is
// declared, how a request's value in it is kept, where the store writes it,
// which control of the entry form shows it and which placeholder of the
// documents it fills. The schema, the store, the form and the documents all
// read this table; none lists the columns on its own.
#include <QString>
#include <QStringList>
#include <span>

namespace columns {

enum class Table { Cereri, Aut, Urb, Regim, Log };

// Characters of a REGIM line (LINIE): the long texts are cut into chunks of it.
inline constexpr int kRegimeLine = 120;

enum class Storage { Char, Decimal, Date };

// How a request's value of the column is written and read back (see
// requests::storedValue and requests::formValue).
enum class Kind {
    Text, // as given
    Sanitised, // through the SQL text sanitiser on writing
    Whole, // a whole number: the fraction is dropped
    Amount, // money, kept to four decimals
    Number, // a number kept as given
    Date, // a day, without time
    CheckBox, // "X" ticked, " " clear
    YesNo, // "DA" / "NU"
    Trimmed, // text read back without blanks at either end
};

struct Column {
    Table table = Table::Cereri;
    const char* name = "";
    Storage storage = Storage::Char;
    int width = 0; // characters, or digits of a DECIMAL; 0 for a DATE
    int decimals = 0;
    Kind kind = Kind::Text;
    // Places in the column lists of the store's INSERT and UPDATE of the row
    // (1 first; 0 not written). The lists keep the order in which the rows
    // have always been written, which is not the order of the table.
    int insertAt = 0;
    int updateAt = 0;
    const char* control = ""; // objectName of the form's control; "" for none
    const char* placeholder = ""; // the document placeholder's name, without brackets; "" for none
};

// The columns of `table` in the order of its file (and its CREATE TABLE).
std::span<const Column> columnsOf(Table table);

// The column `name` (capitals) of `table`; nullptr when it has none.
const Column* findColumn(Table table, const QString& name);

// The column `name` of CERERI, AUT or URB, where the names are unique but
// for IDCERERE; nullptr for any other name.
const Column* requestColumn(const QString& name);

// The column as CREATE TABLE declares it: "CHAR(160)", "DECIMAL(12,2)", "DATE".
QString declaredType(const Column& column);

// The columns the store writes in the INSERT / UPDATE of a row of `table`, in order.
QStringList insertColumns(Table table);
QStringList updateColumns(Table table);

// The table's file name stem as the data folder spells it ("Cereri", "Aut",
// "Urb", "Regim", "Log").
QString tableStem(Table table);

} // namespace columns
