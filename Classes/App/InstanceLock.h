#pragma once

#include <QString>

// The data folder's lock: flock() on an owner-only file, held for the whole run. The kernel
// lets go of it when its process ends, however it ends, so a crashed owner's lock is free at
// once; and taking it writes nothing that has to reach the disk. A lock taken with QLockFile
// (earlier versions) is flock()ed as well, so the two keep each other out.
class InstanceLock
{
public:
    enum class Outcome {
        Locked,
        HeldElsewhere,    // a live process holds it
        PermissionDenied, // the file cannot be opened, or is a link or not the member's own
        Failed,
    };

    explicit InstanceLock(QString path);
    ~InstanceLock(); // a clean end removes the file, then lets go
    InstanceLock(const InstanceLock &) = delete;
    InstanceLock &operator=(const InstanceLock &) = delete;

    Outcome tryLock();
    bool isLocked() const { return m_fd >= 0; }
    // Whether the lock was taken over from an owner that did not end cleanly: the file it
    // removes on a clean end was still there (a crash, a kill, a power cut). False until locked.
    bool tookOverFromDeadOwner() const { return m_tookOver; }
    // The end leaves the file behind, as a crash would: the next owner takes it over.
    void keepFileAtEnd() { m_keepFile = true; }

private:
    QString m_path;
    int m_fd = -1;
    bool m_tookOver = false;
    bool m_keepFile = false;
};
