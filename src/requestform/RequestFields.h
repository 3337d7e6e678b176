#pragma once
// The one table of the request form's fields. Building the form, clearing
// it, loading a stored request, saving, the carried settings and the values
// handed to the request services all walk this table; nothing else lists the
// fields one by one.
#include "database/Columns.h"

#include <QStringList>
#include <span>

struct NumericSpec;

namespace requestform {

enum class Page { General, Permit, Certificate };

enum class Kind {
    Choice,     // fixed drop-down list
    EditList,   // editable drop-down of the distinct earlier values of its column
    Text,       // one-line box
    Numeric,    // numeric box
    Code,       // identity code box
    Date,       // date picker
    Memo,       // multi-line box
    Check,      // check box
};

enum class LetterCase { AsTyped, Upper, Lower };

// Where a control stands on its page. A page is a stack of bands, each band
// a row of columns, each column a stack of lines; a heading starts a line.
enum class Place {
    Line,     // a line of its own in the current column
    Beside,   // on the line of the control before it
    Column,   // the first line of a new column to the right
    Band,     // the first line of a new band below, full width
};

using Table = columns::Table;

// How clearing puts a control back.
enum class Clear {
    Kept,              // the current choice stays
    Empty,             // empty text, unticked; an editable list also gets its values again
    Value,             // the text in `clearText`
    Today,             // a date box
    ProposedNumber,    // INDEX / NRCERE of the settings, missing or 0 giving 1
    Carried,           // the setting VAR / `column`, read as `carried` says
};

// How a carried setting is kept in section VAR.
enum class Carried { None, ItemText, Text, DayNumber, Position };

// Items of the fixed lists.
const QStringList& requestStates();
const QStringList& addressKinds();
const QStringList& localityKinds();
const QStringList& counties();
const QStringList& usabilityItems();
const QStringList& planPhases();
const QStringList& councilKinds();

struct Field {
    const char* control = "";
    Page page = Page::General;
    Kind kind = Kind::Text;
    Table table = Table::Cereri;
    const char* column = "";                // for a REGIM text, its DENUM
    Clear clear = Clear::Empty;
    const char* clearText = "";
    Carried carried = Carried::None;
    int limit = 0;                          // characters; 0 for none
    LetterCase letterCase = LetterCase::AsTyped;
    const QStringList& (*items)() = nullptr;   // Choice
    const NumericSpec* numeric = nullptr;      // Numeric
    const char* label = "";                 // the caption before the control
    const char* suffix = "";                // the caption after it ("lei", "luni")
    const char* accessibleName = "";        // for a control without a caption of its own
    const char* heading = "";               // a group caption shown above the control's line
    const char* button = "";                // a button beside the control (picker, fee)
    Place place = Place::Line;
    bool enterMoves = true;                 // Enter moves the focus on (swallowed)
    bool normalisedOnSave = false;          // sanitised and written back by saving
    bool firstItemIsYes = false;            // a choice handed on as "the first item is chosen"
    bool permitsOnly = false;               // shown for the two permit types only

    // The field of `column` of `table`: the column's control, and for a box
    // of text the column's width as its limit.
    static Field of(Page page, Kind kind, Table table, const char* column);

    // Builders, so the table reads one field per line.
    static constexpr Field make(const char* control, Page page, Kind kind, Table table, const char* column)
    {
        Field f;
        f.control = control;
        f.page = page;
        f.kind = kind;
        f.table = table;
        f.column = column;
        f.clear = kind == Kind::Date ? Clear::Today : kind == Kind::Choice ? Clear::Kept : Clear::Empty;
        // A date box leaves on Enter by itself, once its date is acceptable.
        f.enterMoves = kind != Kind::Memo && kind != Kind::Check && kind != Kind::Date;
        return f;
    }
    constexpr Field max(int n) const { Field f = *this; f.limit = n; return f; }
    constexpr Field upper() const { Field f = *this; f.letterCase = LetterCase::Upper; return f; }
    constexpr Field lower() const { Field f = *this; f.letterCase = LetterCase::Lower; return f; }
    constexpr Field list(const QStringList& (*values)()) const { Field f = *this; f.items = values; return f; }
    constexpr Field spec(const NumericSpec& n) const { Field f = *this; f.numeric = &n; return f; }
    constexpr Field caption(const char* text) const { Field f = *this; f.label = text; return f; }
    constexpr Field unit(const char* text) const { Field f = *this; f.suffix = text; return f; }
    constexpr Field named(const char* text) const { Field f = *this; f.accessibleName = text; return f; }
    constexpr Field group(const char* text) const { Field f = *this; f.heading = text; return f; }
    constexpr Field withButton(const char* name) const { Field f = *this; f.button = name; return f; }
    constexpr Field beside() const { Field f = *this; f.place = Place::Beside; return f; }
    constexpr Field nextColumn() const { Field f = *this; f.place = Place::Column; return f; }
    constexpr Field nextBand() const { Field f = *this; f.place = Place::Band; return f; }
    constexpr Field enterStays() const { Field f = *this; f.enterMoves = false; return f; }
    constexpr Field normalised() const { Field f = *this; f.normalisedOnSave = true; return f; }
    constexpr Field yesForFirstItem() const { Field f = *this; f.firstItemIsYes = true; return f; }
    constexpr Field forPermits() const { Field f = *this; f.permitsOnly = true; return f; }
    constexpr Field clearsTo(const char* text) const
    {
        Field f = *this;
        f.clear = Clear::Value;
        f.clearText = text;
        return f;
    }
    constexpr Field clearsAs(Clear how) const { Field f = *this; f.clear = how; return f; }
    constexpr Field carriedAs(Carried how) const
    {
        Field f = *this;
        f.clear = Clear::Carried;
        f.carried = how;
        return f;
    }
};

// What the form hands on for each kind (the request services turn it into
// the stored form): a choice's item text (or, for `firstItemIsYes`, a bool),
// a box's text, a numeric box's value as a double, a date as QDate (null
// for none), a check box as a bool, a multi-line text with CR LF breaks.

// Every field in the order Enter and Tab move through them, page by page.
std::span<const Field> requestFields();

} // namespace requestform
