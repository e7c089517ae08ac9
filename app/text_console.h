#pragma once
// Where --help, --version and a usage error are written: one file per
// platform. A Windows window program has no console of its own, so its
// standard streams lead nowhere unless it is given one.

// Makes stdout and stderr reach the console the program was started from,
// where they do not lead anywhere yet (a redirection is left alone).
void useStartingConsole();
