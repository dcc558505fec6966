#pragma once

#include <QString>

// Disks that fail the way real ones do: full to the byte, or a folder that takes no new files.
// The mounts need root (CAP_SYS_ADMIN); where one cannot be made, whyNot() says why and the
// test skips with that reason.
namespace pt::test {

// A small tmpfs mounted over a folder for the life of the object. Mount it before anything
// is written into the folder, and let it go before the folder itself is removed.
class SmallDisk
{
public:
    SmallDisk(const QString &folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;

    bool isMounted() const { return m_mounted; }
    const QString &whyNot() const { return m_whyNot; }

    // Fills the disk to the byte with a file of its own, then gives `room` bytes back.
    bool fill(qint64 room = 0);
    // Removes that file again.
    void makeRoom();

private:
    QString m_folder;
    QString m_filler;
    bool m_mounted = false;
    QString m_whyNot;
};

// A folder that takes no new files while one file in it stays writable, as a data folder
// whose permissions were narrowed after the database was made: SQLite opens the file but
// cannot make its journal beside it. Permission bits for an ordinary user; root passes those,
// so for root the folder is bound read-only over itself with the file bound writable on top.
class ReadOnlyFolder
{
public:
    ReadOnlyFolder(const QString &folder, const QString &writableFile);
    ~ReadOnlyFolder();
    ReadOnlyFolder(const ReadOnlyFolder &) = delete;
    ReadOnlyFolder &operator=(const ReadOnlyFolder &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    const QString &whyNot() const { return m_whyNot; }

private:
    void undo();

    QString m_folder;
    QString m_file;
    bool m_readOnly = false;
    bool m_folderBound = false;
    bool m_fileBound = false;
    QString m_whyNot;
};

// A file that takes no writes: its permission bits for an ordinary user; for root, who passes
// those, a read-only bind mount over it.
class ReadOnlyFile
{
public:
    explicit ReadOnlyFile(const QString &file);
    ~ReadOnlyFile();
    ReadOnlyFile(const ReadOnlyFile &) = delete;
    ReadOnlyFile &operator=(const ReadOnlyFile &) = delete;

    bool isReadOnly() const { return m_readOnly; }
    const QString &whyNot() const { return m_whyNot; }

private:
    QString m_file;
    bool m_readOnly = false;
    bool m_bound = false;
    QString m_whyNot;
};

} // namespace pt::test
