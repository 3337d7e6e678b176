#pragma once

// prm2-tool carries the commands that do not draw; the help, an unknown
// name and the drawing commands go to prm2-tool-charts beside it, which
// carries every command. True when `argv` names a command carried here.
bool toolCarries(int argc, char** argv);

// Replaces this process by prm2-tool-charts with the same arguments; returns
// only when that cannot be started (then this one goes on alone).
void toolHandOver(char** argv);
