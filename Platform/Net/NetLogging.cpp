#include "Platform/Net/NetLogging.h"

// Defines the lcNet category declared in the header, named pt.net.
Q_LOGGING_CATEGORY(lcNet, "pt.net")
