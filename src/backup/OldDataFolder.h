#pragma once

class Program;

namespace backup {

// An earlier version kept the local data folder beside the executable, where
// a rebuild or an upgrade deletes it. When such a folder holds anything and
// differs from the local data folder of this run, the clerk is asked whether
// to move it there; a folder that cannot be moved (the new one already holds
// data, or the move fails) is named in a message, so it is never left behind
// unnoticed. The question comes again at the next start while it stays.
void offerOldDataFolder(Program& program);

} // namespace backup
