#include "Services/Program/ProgramLogging.h"

// The category of the program services' warnings, filterable as pt.program.
Q_LOGGING_CATEGORY(lcProgram, "pt.program")
