#pragma once

#include <QString>
#include <chrono>

namespace pt {

class NetworkMonitor;

// How a session behaves. A foreground (default) session fails a task at once when the network
// it may use is missing; a background session keeps the task waiting until that network is
// there, and keeps a journal so that its tasks outlive the process.
struct UrlSessionConfiguration
{
    enum class Kind { Default, Background };

    Kind kind = Kind::Default;
    QString identifier; // background sessions: names the journal; empty for default ones
    // A default session that names a journal here keeps one too, so that its transfers go on
    // from their last journaled byte after the process was killed. Its journal's finished
    // files are handed over at the next start without background events.
    QString journalIdentifier;
    bool allowsCellularAccess = true;
    // The system may defer the work: a discretionary session runs fewer transfers at once.
    bool discretionary = false;
    // A transfer that moves no byte for this long fails with UrlError::TimedOut.
    std::chrono::milliseconds timeoutIntervalForRequest{60000};
    // Partial files and journals; empty means defaultStateDirectory(). It must lie on the same
    // file system as the place finished files are moved to, so that the move is a rename.
    QString stateDirectory;
    // nullptr: NetworkMonitor::current() when the session is created.
    NetworkMonitor *networkMonitor = nullptr;

    static UrlSessionConfiguration defaultSessionConfiguration() { return {}; }
    static UrlSessionConfiguration backgroundSessionConfiguration(const QString &identifier)
    {
        UrlSessionConfiguration configuration;
        configuration.kind = Kind::Background;
        configuration.identifier = identifier;
        return configuration;
    }

    bool isBackground() const { return kind == Kind::Background; }
    // The name of the session's journal; empty for a session that keeps none.
    QString journalName() const { return isBackground() ? identifier : journalIdentifier; }
    int maximumActiveTransfers() const { return discretionary ? 2 : 6; }
};

} // namespace pt
