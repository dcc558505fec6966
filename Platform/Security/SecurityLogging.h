#pragma once

#include <QLoggingCategory>

// Failures are logged by kind only: never keys, passwords, plaintext or ciphertext.
Q_DECLARE_LOGGING_CATEGORY(lcSecurity)
