#pragma once
// A process that must never change a data folder (the citizens' status page)
// says so once, before its first statement: from then on the engine opens no
// table, journal or passing file for writing, creates and removes nothing,
// and a statement that would write fails. Readers see a write that a dead
// workstation left half done as its completion leaves it, as any reader
// without the right to write does. There is no way back within the process.
namespace db {

void forbidWrites();
bool writesForbidden();

} // namespace db
