#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// A new database file put in place whole from an image of its first contents, so that a start
// that stops half-way leaves either no database or the complete image, never part of one.
namespace NewDatabaseFile {

// An image of a new database file: its length, and its bytes made on demand (most starts find a
// database and never need them).
struct DatabaseImage
{
    qint64 size = 0;
    QByteArray (*bytes)() = nullptr;
};

// When no database is at `path` yet, writes the image to a file beside it, puts that on disk
// and renames it into place. "No database yet" is: no file, an empty one, or a shorter copy of
// the image (what a start stopped before the end of a first open leaves), in each case without
// a journal beside it that SQLite would still have to roll back. Anything else (a database
// with the member's data, a link, another user's file) is left untouched, as is a file when
// the image is empty.
struct InstallOutcome
{
    bool installed = false;         // the file at the path is the image, put there just now
    std::optional<QString> failure; // why it could not be; the caller then makes the database
                                    // as it would without an image
};
InstallOutcome installIfNew(const QString &path, const DatabaseImage &image);

} // namespace NewDatabaseFile
