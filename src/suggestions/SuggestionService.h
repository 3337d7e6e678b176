#pragma once
// The suggestion sender's rules and its one web request, without any window.
#include <QString>

class Program;

namespace suggestions {

struct Fields {
    QString name, locality, phone, mail, text;
};

// The sanitiser of SQL texts: trimmed, double quotes to blanks, runs of
// blanks to one.
QString clean(const QString& text);

bool nameValid(const QString& cleanedName);        // at least 3 characters
bool phoneValid(const QString& cleanedPhone);       // 10 digits starting 07, 03, 02 or 01
bool emailValid(const QString& typed);
bool suggestionValid(const QString& cleanedText);  // at least 2 characters

// Form-URL-encoding of one value (Windows-1250 bytes): a space is "+",
// letters, digits, "-", ".", "_" and "~" stay, anything else is "%XX" in
// upper-case hexadecimal. Double quotes become spaces and runs of spaces one
// first; line breaks go as CR LF.
QString formEncode(const QString& value);

// "sugestii.php?nume=&comuna=&telefon_fax=&mail=&produs=" under `base`; the
// text goes as "Permitra 3: " + text + CR LF.
QString requestAddress(const QString& base, const Fields& fields);

// "URLSUGESTII" of the workstation settings, else the default address.
QString baseAddress(const Program& program);
inline constexpr const char* kDefaultBase = "https://sugestii.permitra.invalid/";

// The service confirmed the sending: "SUCCES", exactly so, anywhere.
bool answerConfirms(const QByteArray& answer);

// Fetches `address` into a unique "Rez" N ".txt" of the temporary folder,
// reads and deletes it; true when the answer confirms. Any failure: false.
bool sendSuggestion(Program& program, const QString& address);

} // namespace suggestions
