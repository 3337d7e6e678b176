/*
 * Turns Qt's own interface texts and common errno values into Romanian through one fixed table.
 * table() builds a hash from kTexts on first use, keyed by context and source text together, and
 * lookup() reads it for both translate() and errorText(). A pair without a row comes back as a
 * null string, which Qt takes as no translation, showing the source text instead. errorText()
 * words some codes itself and leaves the rest to the system.
 */
#include "platform/os/RomanianTexts.h"

#include <QHash>

#include <cerrno>
#include <cstring>

namespace os {

namespace {

// One row: the context under which Qt asks for a text, the exact English source, and its
// translation. An & marks the shortcut letter and %1 a place filled in later, so the translation
// must carry %1 over. A source that differs from Qt's by a single character is not found, and the
// English text shows.
struct Text {
    const char* context;
    const char* source;
    const char* romanian;
};

// Written without diacritics, as the rest of the program's texts.
constexpr Text kTexts[] = {
    // File choosers.
    {"QFileDialog", "Look in:", "Cauta in:"},
    {"QFileDialog", "File &name:", "&Nume fisier:"},
    {"QFileDialog", "Files of type:", "Fisiere de tipul:"},
    {"QFileDialog", "Directory:", "Director:"},
    {"QFileDialog", "&Open", "&Deschide"},
    {"QFileDialog", "&Save", "&Salveaza"},
    {"QFileDialog", "&Choose", "&Alege"},
    {"QFileDialog", "Cancel", "Renunta"},
    {"QFileDialog", "Open", "Deschide"},
    {"QFileDialog", "Save As", "Salveaza ca"},
    {"QFileDialog", "Find Directory", "Alegeti directorul"},
    {"QFileDialog", "Back", "Inapoi"},
    {"QFileDialog", "Forward", "Inainte"},
    {"QFileDialog", "Parent Directory", "Directorul parinte"},
    {"QFileDialog", "Create New Folder", "Director nou"},
    {"QFileDialog", "List View", "Lista"},
    {"QFileDialog", "Detail View", "Detalii"},
    {"QFileDialog", "Go back", "Inapoi"},
    {"QFileDialog", "Go forward", "Inainte"},
    {"QFileDialog", "Go to the parent directory", "Mergi la directorul parinte"},
    {"QFileDialog", "Create a New Folder", "Creeaza un director nou"},
    {"QFileDialog", "Change to list view mode", "Afiseaza ca lista"},
    {"QFileDialog", "Change to detail view mode", "Afiseaza cu detalii"},
    {"QFileDialog", "Recent Places", "Locuri recente"},
    {"QFileDialog", "New Folder", "Director nou"},
    {"QFileDialog", "&New Folder", "Director &nou"},
    {"QFileDialog", "&Delete", "&Sterge"},
    {"QFileDialog", "&Rename", "&Redenumeste"},
    {"QFileDialog", "Show &hidden files", "Arata fisierele &ascunse"},
    {"QFileDialog", "Directories", "Directoare"},
    {"QFileDialog", "All Files (*)", "Toate fisierele (*)"},
    {"QFileDialog", "%1 already exists.\nDo you want to replace it?", "%1 exista deja.\nDoriti sa il inlocuiti?"},
    {"QFileDialog", "Are you sure you want to delete '%1'?", "Sigur doriti sa stergeti '%1'?"},
    {"QFileDialog", "'%1' is write protected.\nDo you want to delete it anyway?",
     "'%1' este protejat la scriere.\nDoriti totusi sa il stergeti?"},
    {"QFileDialog", "Could not delete directory.", "Directorul nu poate fi sters."},
    {"QFileDialog", "%1\nFile not found.\nPlease verify the correct file name was given.",
     "%1\nFisierul nu exista.\nVerificati numele fisierului."},
    {"QFileDialog", "%1\nDirectory not found.\nPlease verify the correct directory name was given.",
     "%1\nDirectorul nu exista.\nVerificati numele directorului."},
    {"QFileSystemModel", "Name", "Nume"},
    {"QFileSystemModel", "Size", "Marime"},
    {"QFileSystemModel", "Type", "Tip"},
    {"QFileSystemModel", "Kind", "Tip"},
    {"QFileSystemModel", "Date Modified", "Data modificarii"},
    {"QFileSystemModel", "My Computer", "Calculatorul meu"},
    {"QFileSystemModel", "Computer", "Calculator"},
    // Buttons of questions and dialogs.
    {"QPlatformTheme", "OK", "OK"},
    {"QPlatformTheme", "Save", "Salveaza"},
    {"QPlatformTheme", "Save All", "Salveaza tot"},
    {"QPlatformTheme", "Open", "Deschide"},
    {"QPlatformTheme", "&Yes", "&Da"},
    {"QPlatformTheme", "Yes to &All", "Da pentru &toate"},
    {"QPlatformTheme", "&No", "&Nu"},
    {"QPlatformTheme", "N&o to All", "N&u pentru toate"},
    {"QPlatformTheme", "Abort", "Abandoneaza"},
    {"QPlatformTheme", "Retry", "Reincearca"},
    {"QPlatformTheme", "Ignore", "Ignora"},
    {"QPlatformTheme", "Close", "Inchide"},
    {"QPlatformTheme", "Cancel", "Renunta"},
    {"QPlatformTheme", "Discard", "Renunta la modificari"},
    {"QPlatformTheme", "Help", "Ajutor"},
    {"QPlatformTheme", "Apply", "Aplica"},
    {"QPlatformTheme", "Reset", "Reseteaza"},
    {"QPlatformTheme", "Restore Defaults", "Valorile initiale"},
    {"QPlatformTheme", "Don't Save", "Nu salva"},
    {"QPlatformTheme", "Close without Saving", "Inchide fara salvare"},
    {"QMessageBox", "Show Details...", "Arata detaliile..."},
    {"QMessageBox", "Hide Details...", "Ascunde detaliile..."},
    // The edit menu of one-line and multi-line boxes.
    {"QLineEdit", "&Undo", "&Anuleaza"},
    {"QLineEdit", "&Redo", "&Refa"},
    {"QLineEdit", "Cu&t", "&Taie"},
    {"QLineEdit", "&Copy", "&Copiaza"},
    {"QLineEdit", "&Paste", "&Lipeste"},
    {"QLineEdit", "Delete", "Sterge"},
    {"QLineEdit", "Select All", "Selecteaza tot"},
    {"QWidgetTextControl", "&Undo", "&Anuleaza"},
    {"QWidgetTextControl", "&Redo", "&Refa"},
    {"QWidgetTextControl", "Cu&t", "&Taie"},
    {"QWidgetTextControl", "&Copy", "&Copiaza"},
    {"QWidgetTextControl", "Copy &Link Location", "Copiaza &legatura"},
    {"QWidgetTextControl", "&Paste", "&Lipeste"},
    {"QWidgetTextControl", "Delete", "Sterge"},
    {"QWidgetTextControl", "Select All", "Selecteaza tot"},
    // File error texts (QFile::errorString).
    {"QIODevice", "No such file or directory", "Fisierul sau directorul nu exista"},
    {"QIODevice", "Permission denied", "Acces interzis"},
    {"QIODevice", "No space left on device", "Nu mai este loc pe disc"},
    {"QIODevice", "Too many open files", "Prea multe fisiere deschise"},
};

// The static local is filled on the first call, once even if several threads arrive together;
// afterwards the hash is only read through the const reference.
const QHash<QString, QString>& table()
{
    static const QHash<QString, QString> t = [] {
        QHash<QString, QString> h;
        // The NUL between the parts cannot occur inside a C string, so two different pairs cannot
        // join into one key. "Open" is a source under both QFileDialog and QPlatformTheme, and the
        // context keeps those rows apart. If a pair were listed twice, the later row would win.
        for (const Text& x : kTexts)
            h.insert(QLatin1String(x.context) + QChar(0) + QLatin1String(x.source), QString::fromUtf8(x.romanian));
        return h;
    }();
    return t;
}

// The key must be built just as in table(): context, NUL, source. The sources in the rows are
// plain ASCII, so reading them as Latin-1 there and as UTF-8 here gives the same key; a source
// with other characters would need the same decoding in both places.
QString lookup(const char* context, const char* source)
{
    return table().value(QLatin1String(context) + QChar(0) + QString::fromUtf8(source));
}

} // namespace

QString errorText(int code)
{
    switch (code) {
    // The texts fetched by lookup() depend on the QIODevice rows: changing the source in such a
    // row but not here would make this return an empty text.
    case ENOENT:
        return lookup("QIODevice", "No such file or directory");
    case EACCES:
    case EPERM:
        return lookup("QIODevice", "Permission denied");
    // EDQUOT means a used-up quota, so this text can appear while the disk itself still has room.
    case ENOSPC:
    case EDQUOT:
        return lookup("QIODevice", "No space left on device");
    case EMFILE:
    case ENFILE:
        return lookup("QIODevice", "Too many open files");
    case EBUSY:
    case ETXTBSY:
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so it lands here too, and a case of its
    // own would not compile.
    case EAGAIN:
        return QStringLiteral("Fisierul este folosit de alt program");
    case EROFS:
        return QStringLiteral("Discul este protejat la scriere");
    case EEXIST:
        return QStringLiteral("Fisierul exista deja");
    case EIO:
        return QStringLiteral("Eroare de citire sau scriere pe disc");
    default:
        // strerror answers in the encoding of the C library's locale, hence the local 8-bit
        // decoding.
        return QString::fromLocal8Bit(std::strerror(code));
    }
}

// The disambiguation and the count are ignored: within a context a source text has one
// translation, whatever the plural number.
QString RomanianTranslator::translate(const char* context, const char* sourceText, const char*, int) const
{
    if (!context || !sourceText)
        return QString();
    return lookup(context, sourceText);
}

} // namespace os
