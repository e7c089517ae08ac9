#include "app/text_console.h"

// The standard streams are the terminal's, or where they were redirected.
void useStartingConsole() {}
