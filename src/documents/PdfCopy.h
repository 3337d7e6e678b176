#pragma once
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

// The arguments that convert `document` to a PDF beside it, with a profile
// of the program's own (a LibreOffice the clerk has open would otherwise
// take the request and drop it).
QStringList pdfCopyArguments(const QString& document, const QString& profileFolder);

// When the setting is on and LibreOffice is installed, starts the conversion
// of `document` in the background; the program does not wait for it.
void requestPdfCopy(Program& program, const QString& document);

} // namespace documents
