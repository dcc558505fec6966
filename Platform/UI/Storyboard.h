#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace pt {

class ViewController;

using SceneFactory = std::function<std::unique_ptr<ViewController>()>;
// Builds the first view of an interface file; the owner is the object that loads it.
using InterfaceFactory = std::function<std::unique_ptr<QWidget>(QObject *owner)>;

enum class SegueKind { Push, Modal };

struct SegueDefinition
{
    QString destinationScene; // a scene of the same storyboard...
    SceneFactory factory;     // ...or a factory of its own, which wins when set
    SegueKind kind = SegueKind::Push;
};

// A storyboard as code: an initial scene, named scenes and named segues. Registering a
// name again replaces the earlier registration, so screens replace placeholders.
class Storyboard : public QObject
{
    Q_OBJECT

public:
    explicit Storyboard(const QString &name, QObject *parent = nullptr);

    QString name() const { return objectName(); }

    void setInitialScene(const QString &sceneIdentifier, SceneFactory factory);
    void registerScene(const QString &identifier, SceneFactory factory);
    void registerSegue(const QString &identifier, SegueDefinition definition);
    bool hasScene(const QString &identifier) const { return m_scenes.contains(identifier); }
    QString initialSceneIdentifier() const { return m_initialScene; }

    // New screens, marked as coming from this storyboard (their segues are looked up here).
    std::unique_ptr<ViewController> instantiateInitialViewController();
    std::unique_ptr<ViewController> instantiateViewController(const QString &identifier);
    std::unique_ptr<ViewController> instantiateSegueDestination(const SegueDefinition &segue);
    const SegueDefinition *segue(const QString &identifier) const;

private:
    std::unique_ptr<ViewController> adopt(std::unique_ptr<ViewController> controller);

    QString m_initialScene;
    QHash<QString, SceneFactory> m_scenes;
    QHash<QString, SegueDefinition> m_segues;
};

// The storyboards and interface files of the application, by name. "Launch", "Login",
// "Essentials", "Universal" and "Audio" exist from the start with placeholder scenes.
class StoryboardRegistry
{
public:
    static StoryboardRegistry &shared();

    // The storyboard of that name, made empty when there was none.
    Storyboard &registerStoryboard(const QString &name);
    // nullptr (and a warning) for an unknown name.
    Storyboard *storyboard(const QString &name) const;
    std::unique_ptr<ViewController> instantiateInitialViewController(const QString &storyboardName);

    void registerInterface(const QString &name, InterfaceFactory factory);
    std::unique_ptr<QWidget> loadInterface(const QString &name, QObject *owner = nullptr) const;

    // Back to the placeholders (tests).
    void reset();

    static const QStringList &placeholderNames();

private:
    StoryboardRegistry();

    QObject m_owner; // parent of the storyboards
    QHash<QString, Storyboard *> m_storyboards;
    QHash<QString, InterfaceFactory> m_interfaces;
};

} // namespace pt
