#pragma once
#include "documents/DocumentKind.h"

#include <QString>

class Program;

namespace documents {

// What a document names besides the request: the county and town hall shown
// in the administration dialog and the user who issues it.
struct IssueContext {
    QString county;
    QString townHall;
    QString user;
};

// Issues one document of a request: the certificate or permit is kept in the
// data folder in use as IDCERERE + ".rtf" and reopened unchanged later; the
// council notice and the extension request are made afresh in the temporary
// folder. Each is opened through the shell, and copied to PDF when the
// workstation asks for it.
class DocumentIssuer {
public:
    explicit DocumentIssuer(Program& program);

    // Issues the document of request `id` (its IDCERERE), read whole through
    // RequestStore::load. Returns the document opened, or an empty text when
    // nothing was (missing template: the "Listare" message has been shown).
    // A request that is no longer there, engine and file errors throw.
    QString issue(DocumentKind kind, qint64 id, const IssueContext& context);

    // The kept document of a request (it may not exist).
    QString keptDocument(const QString& idcerere) const;

private:
    QString filler(const QString& key, const QString& fallback) const;
    Program& program_;
};

} // namespace documents
