#pragma once

#include <QLoggingCategory>

// Never a token, a password or a server answer: only what happened.
Q_DECLARE_LOGGING_CATEGORY(lcAccount)
