#pragma once
#include <QString>
#include <QStringList>

class Program;

namespace documents {

// The eleven blank forms, in the order of the main window's "Tipizate" menu;
// item i (from 1) opens the payload "M" + i.
const QStringList& blankFormCaptions();

// Writes blank form `index` (1 to 11) to a new file of the temporary folder
// and asks the shell to open it. The name keeps the form's "M" + i and puts
// "_" before the free number, so form 1's eleventh copy ("M1_10.pdf") and
// form 11's first ("M11_0.pdf") never share a name. Returns the file; no
// free name, a missing payload or a file error throws os::Failure.
QString openBlankForm(Program& program, int index);

} // namespace documents
