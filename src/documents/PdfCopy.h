#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>

class Program;

namespace documents {

// The workstation setting (section "35") that asks for a PDF copy of every
// issued document: "DA" on; anything else, or no key, off.
inline constexpr const char* kPdfCopyKey = "COPIEPDF";

bool pdfCopyEnabled(const Program& program);
void setPdfCopyEnabled(const Program& program, bool on);

// LibreOffice's program, found on the PATH; empty when it is not installed.
QString officeProgram();

// The arguments that convert `document` to a PDF in `outFolder`, with a
// profile of the program's own (a LibreOffice the clerk has open would
// otherwise take the request and drop it).
QStringList pdfCopyArguments(const QString& document, const QString& outFolder, const QString& profileFolder);

// The RTF text with the instruction of every field that takes in another
// file when it is updated (INCLUDEPICTURE, INCLUDETEXT, INCLUDE, IMPORT,
// LINK, DDE, DDEAUTO) emptied: a template comes from a shared folder, and
// such a field would put a file of the converting workstation into the PDF.
// The field's last result, held in the document itself, stays in its place.
QByteArray withoutFileFields(const QByteArray& rtf);

// When the setting is on and LibreOffice is installed, converts a private
// copy of `document` (without file fields) in a private folder in the
// background, then puts the PDF beside the document under its name with
// ".pdf", the way every file is put into a shared folder (never through a
// link; a link found there before the conversion is reported).
void requestPdfCopy(Program& program, const QString& document);

} // namespace documents
