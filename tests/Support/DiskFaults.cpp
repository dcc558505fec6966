/*
 * Sets up disk conditions for tests through Linux system calls: a tmpfs capped at a given size
 * that can be filled to its last byte, and a folder or file made unwritable. For an ordinary user
 * this is done with permission bits; for root, who passes those, it is done with read-only bind
 * mounts. Each object records what it managed to do in its flags and leaves a reason in m_whyNot
 * when a step fails. Destructors undo only what those flags say was done, and they detach mounts
 * lazily.
 */
#include "Support/DiskFaults.h"

#include <QDir>
#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pt::test {

namespace {

// Reads errno, so it has to run right after the failing call, before anything else can change
// errno.
QString lastError(const char *what)
{
    return QStringLiteral("%1 failed: %2")
        .arg(QLatin1String(what), QString::fromLocal8Bit(std::strerror(errno)));
}

// cleanPath drops a trailing slash and doubled separators, so the mount and the later umount2 name
// the same target. encodeName gives the local 8-bit bytes that the system calls take.
QByteArray native(const QString &path)
{
    return QFile::encodeName(QDir::cleanPath(path));
}

} // namespace

SmallDisk::SmallDisk(const QString &folder, qint64 bytes)
    : m_folder(QDir::cleanPath(folder)), m_filler(m_folder + QStringLiteral("/.filler"))
{
    // mount needs an existing directory to mount on. If this mkpath fails, that shows up as the
    // mount failing.
    QDir().mkpath(m_folder);
    // The size is in bytes, so 1024 * 1024 caps the tmpfs at 1 MiB. Mode 0700 leaves the root of
    // the mount to its owner only.
    const QByteArray options = "size=" + QByteArray::number(bytes) + ",mode=0700";
    if (::mount("tmpfs", native(m_folder).constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                options.constData()) != 0) {
        m_whyNot = QStringLiteral("cannot mount a small tmpfs on %1 (%2); it needs root")
                       .arg(m_folder, lastError("mount"));
        return;
    }
    // Set only after a successful mount, because fill() and the destructor both act on this flag
    // alone.
    m_mounted = true;
}

SmallDisk::~SmallDisk()
{
    // MNT_DETACH unmounts lazily, so a file still held open inside the tmpfs does not make the
    // unmount fail.
    if (m_mounted)
        ::umount2(native(m_folder).constData(), MNT_DETACH);
}

bool SmallDisk::fill(qint64 room)
{
    if (!m_mounted)
        return false;
    // O_TRUNC makes a second fill() start again from an empty filler.
    const int fd = ::open(native(m_filler).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return false;
    // Page by page, then byte by byte: the disk refuses the next byte.
    const QByteArray block(4096, 'f');
    qint64 written = 0;
    // The first pass writes whole 4096-byte blocks until one is refused. The second pass writes
    // single bytes into whatever room is left, so `written` ends at the exact number of bytes the
    // disk took.
    for (qint64 chunk : {qint64(block.size()), qint64(1)}) {
        for (;;) {
            const ssize_t n = ::write(fd, block.constData(), size_t(chunk));
            // A refused or empty write ends the current pass. A short write only adds what it
            // wrote, and the next call meets the refusal.
            if (n <= 0)
                break;
            written += n;
        }
    }
    // Only a refusal for lack of space counts as full. Any other error makes fill() answer false.
    const bool full = errno == ENOSPC;
    // Shrinking the filler gives `room` bytes back. For example, with 1,000,000 written and room
    // 4096, the filler keeps 995,904 bytes; when room exceeds what was written, it is cut to 0.
    const bool ok = full && ::ftruncate(fd, std::max<qint64>(written - room, 0)) == 0;
    ::close(fd);
    return ok;
}

void SmallDisk::makeRoom()
{
    // Frees everything fill() took, including any room it had already given back.
    QFile::remove(m_filler);
}

ReadOnlyFolder::ReadOnlyFolder(const QString &folder, const QString &writableFile)
    : m_folder(QDir::cleanPath(folder)), m_file(QDir::cleanPath(writableFile))
{
    // The same geteuid() test picks the matching branch again in undo() and in the destructors.
    if (::geteuid() != 0) {
        // Mode 0500 lets the owner list and enter the folder but not create or remove entries in
        // it, while the file keeps its own write bits.
        m_readOnly = ::chmod(native(m_folder).constData(), 0500) == 0;
        if (!m_readOnly)
            m_whyNot = lastError("chmod");
        return;
    }
    const QByteArray folderPath = native(m_folder);
    const QByteArray filePath = native(m_file);
    // Bound over itself, the folder is a mount of its own whose flags can change alone; the
    // file bound over itself inside it keeps its own, writable.
    m_folderBound =
        ::mount(folderPath.constData(), folderPath.constData(), nullptr, MS_BIND, nullptr) == 0;
    // The order matters. The folder is bound over itself first, then the file is bound inside that
    // mount, and only then is the folder remounted read-only, leaving the file's separate mount
    // writable. Each step runs only if the one before it succeeded.
    m_fileBound = m_folderBound && ::mount(filePath.constData(), filePath.constData(), nullptr,
                                           MS_BIND, nullptr) == 0;
    m_readOnly = m_fileBound && ::mount(nullptr, folderPath.constData(), nullptr,
                                        MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!m_readOnly) {
        m_whyNot = QStringLiteral("root passes permission bits, and a read-only bind mount of "
                                  "%1 cannot be made (%2)")
                       .arg(m_folder, lastError("mount"));
        // Detaches whatever was already bound, so a setup that stopped halfway leaves no mount
        // behind.
        undo();
    }
}

ReadOnlyFolder::~ReadOnlyFolder()
{
    undo();
}

void ReadOnlyFolder::undo()
{
    if (::geteuid() != 0) {
        if (m_readOnly)
            ::chmod(native(m_folder).constData(), 0700);
    } else {
        // The file's mount lies inside the folder's mount, so it is detached first.
        if (m_fileBound)
            ::umount2(native(m_file).constData(), MNT_DETACH);
        if (m_folderBound)
            ::umount2(native(m_folder).constData(), MNT_DETACH);
    }
    // Clearing the flags makes the destructor's undo() do nothing after the constructor has
    // already undone a failed setup.
    m_readOnly = m_folderBound = m_fileBound = false;
}

ReadOnlyFile::ReadOnlyFile(const QString &file) : m_file(QDir::cleanPath(file))
{
    const QByteArray path = native(m_file);
    if (::geteuid() != 0) {
        // Mode 0400 leaves the owner read access only.
        m_readOnly = ::chmod(path.constData(), 0400) == 0;
        if (!m_readOnly)
            m_whyNot = lastError("chmod");
        return;
    }
    m_bound = ::mount(path.constData(), path.constData(), nullptr, MS_BIND, nullptr) == 0;
    // A bind mount's flags change only through a remount with MS_BIND, hence the bind and then the
    // read-only remount.
    m_readOnly = m_bound && ::mount(nullptr, path.constData(), nullptr,
                                    MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) == 0;
    if (!m_readOnly)
        m_whyNot = QStringLiteral("root passes permission bits, and a read-only bind mount of "
                                  "%1 cannot be made (%2)")
                       .arg(m_file, lastError("mount"));
}

ReadOnlyFile::~ReadOnlyFile()
{
    // Checked before m_readOnly: a file that was bound is unmounted even if the read-only remount
    // failed. The chmod restore applies only to the non-root case.
    if (m_bound)
        ::umount2(native(m_file).constData(), MNT_DETACH);
    else if (m_readOnly)
        ::chmod(native(m_file).constData(), 0600);
}

} // namespace pt::test
