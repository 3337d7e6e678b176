/*
 * Lists the blank forms and opens a fresh copy of one. The form number picks the payload, a free
 * temporary name is found for it, the payload is written there and only then does the shell get
 * the file.
 */
#include "documents/BlankForms.h"

#include "platform/os/Failure.h"
#include "platform/os/ShellPort.h"
#include "startup/Payloads.h"
#include "startup/Program.h"

#include <QDir>

namespace documents {

const QStringList& blankFormCaptions()
{
    // Position matters: the caption at position 0 belongs to payload "M1", so moving an entry
    // would put a caption on another form.
    static const QStringList captions = {
        QStringLiteral("Cerere A.C."),
        QStringLiteral("Cerere C.U."),
        QStringLiteral("Aviz consiliu A.C."),
        QStringLiteral("Aviz consiliu C.U."),
        QStringLiteral("Autorizatie de construire"),
        QStringLiteral("Certificat urbanism"),
        QStringLiteral("Comunicare inceperea lucrarilor ITC"),
        QStringLiteral("Comunicare privind lucrarilor ITC"),
        QStringLiteral("Prelungire autorizatie construire"),
        QStringLiteral("Prelungire certificat urbanism"),
        QStringLiteral("Comunicare incheierea lucrarilor"),
    };
    return captions;
}

QString openBlankForm(Program& program, int index)
{
    // The limit follows the caption list: with eleven captions, 0 and 12 are both refused before a
    // file name is sought.
    if (index < 1 || index > blankFormCaptions().size())
        throw os::Failure(QStringLiteral("Formularul %1 nu exista.").arg(index));
    const QString kind = QStringLiteral("M") + QString::number(index);
    const QString file = Payloads::uniqueTempName(program, kind + QLatin1Char('_'), QStringLiteral(".pdf"));
    if (file.isEmpty())
        throw os::Failure(QStringLiteral("Nu mai pot crea fisiere temporare in %1.")
                              .arg(QDir::toNativeSeparators(program.folders().tempFolder)));
    Payloads::savePayload(kind, QStringLiteral("MODEL"), file);
    program.shell().openDocument(file);
    return file;
}

} // namespace documents
