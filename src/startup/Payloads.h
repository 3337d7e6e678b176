#pragma once
#include <QByteArray>
#include <QString>

class Program;

// The files PRM2 carries inside itself, each known by a kind and a name
// (both without regard to case), stored as Qt resources ":/payloads/KIND/NAME".
namespace Payloads {

bool has(const QString& kind, const QString& name);
// Throws os::Failure when the program carries no such payload.
QByteArray data(const QString& kind, const QString& name);
// Writes the payload into `file`, creating or overwriting it; a missing
// payload or a file that cannot be written throws os::Failure.
void savePayload(const QString& kind, const QString& name, const QString& file);

// The temporary folder + "/" + name + N + extension for the first N in 0..999
// that is not in use (os::NameClaim) and whose old file, if any, can be
// deleted; empty when none is. The name stays claimed until the run ends, so
// it is never handed out twice in a run.
QString uniqueTempName(const Program& program, const QString& name, const QString& extension);

// The start-time files: the icon in the program folder and the report and
// document templates missing from the data folder in use.
void writeInstalledFiles(const Program& program);

} // namespace Payloads
