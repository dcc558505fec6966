#pragma once

#include <QLoggingCategory>

// Requests are logged by method, host and path only: headers, queries and bodies may carry
// tokens, passwords or signed URLs.
Q_DECLARE_LOGGING_CATEGORY(lcNet)
