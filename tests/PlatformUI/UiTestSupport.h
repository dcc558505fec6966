/*
 * Helpers shared by the UI tests: resetUi puts the shared application, storyboard registry, main
 * screen, device version and animation switch back to a known state. RecordingController appends
 * each life-cycle hook it receives to a caller-owned list, so a test can compare the order of
 * calls afterwards.
 */
#pragma once

#include "Platform/UI/Animation.h"
#include "Platform/UI/Application.h"
#include "Platform/UI/Screen.h"
#include "Platform/UI/Storyboard.h"
#include "Platform/UI/ViewController.h"

#include <QStringList>

namespace pt::test {

// A fresh, phone-sized, non-animating UI for each test.
inline void resetUi(bool instant = true)
{
    // Each call resets a shared singleton, so state left by one test cannot reach the next.
    Application::shared().resetForTests();
    StoryboardRegistry::shared().reset();
    Screen::main().reset();
    Device::current().setSystemVersion(QStringLiteral("17.0"));
    Animation::setInstant(instant);
}

// A screen that writes every life-cycle hook it receives into a shared log.
class RecordingController : public ViewController
{
public:
    RecordingController(const QString &name, QStringList *log) : m_name(name), m_log(log)
    {
        setObjectName(name);
        setTitle(name);
    }

    QVariant lastSender;
    QString lastSegue;
    QString preparedDestination;

protected:
    void viewDidLoad() override { record(QStringLiteral("load")); }
    void viewWillAppear(bool) override { record(QStringLiteral("willAppear")); }
    void viewDidAppear(bool) override { record(QStringLiteral("didAppear")); }
    void viewWillDisappear(bool) override { record(QStringLiteral("willDisappear")); }
    void viewDidDisappear(bool) override { record(QStringLiteral("didDisappear")); }
    // Keeps the identifier, sender and destination name for the test; the name is empty when there
    // is no destination.
    void prepareForSegue(const StoryboardSegue &segue, const QVariant &sender) override
    {
        lastSegue = segue.identifier;
        lastSender = sender;
        preparedDestination = segue.destination ? segue.destination->objectName() : QString();
        record(QStringLiteral("prepare:") + segue.identifier);
    }

private:
    // Entries read as name, colon, hook, for example "Discover:willAppear"; with a null log
    // nothing is written.
    void record(const QString &hook)
    {
        if (m_log)
            m_log->append(m_name + QLatin1Char(':') + hook);
    }

    QString m_name;
    QStringList *m_log;
};

} // namespace pt::test
