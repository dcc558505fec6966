/*
 * Keeps named storyboards whose scenes and segues are factories for view controllers, along with
 * interface factories. A registry owns the storyboards through one parent object. On construction
 * and on reset it fills the fixed placeholder names with an empty titled screen, and later
 * registrations replace those factories. Instantiation goes through adopt, so each controller a
 * storyboard makes knows that storyboard unless its factory already set one.
 */
#include "Platform/UI/Storyboard.h"

#include "Platform/UI/UiLogging.h"
#include "Platform/UI/ViewController.h"

#include <QWidget>

namespace pt {

Storyboard::Storyboard(const QString &name, QObject *parent) : QObject(parent)
{
    setObjectName(name);
}

void Storyboard::setInitialScene(const QString &sceneIdentifier, SceneFactory factory)
{
    m_initialScene = sceneIdentifier;
    registerScene(sceneIdentifier, std::move(factory));
}

void Storyboard::registerScene(const QString &identifier, SceneFactory factory)
{
    // QHash::insert replaces an earlier factory under the same identifier, so registering an
    // identifier again, including a placeholder's, replaces its factory.
    m_scenes.insert(identifier, std::move(factory));
}

void Storyboard::registerSegue(const QString &identifier, SegueDefinition definition)
{
    m_segues.insert(identifier, std::move(definition));
}

std::unique_ptr<ViewController> Storyboard::instantiateInitialViewController()
{
    return instantiateViewController(m_initialScene);
}

std::unique_ptr<ViewController> Storyboard::instantiateViewController(const QString &identifier)
{
    const auto it = m_scenes.constFind(identifier);
    // An unknown identifier or an empty factory only logs a warning and yields nullptr, so callers
    // must check the result.
    if (it == m_scenes.constEnd() || !*it) {
        qCWarning(lcUi) << "Storyboard" << name() << "has no scene" << identifier;
        return nullptr;
    }
    return adopt((*it)());
}

std::unique_ptr<ViewController>
Storyboard::instantiateSegueDestination(const SegueDefinition &segue)
{
    // A segue's own factory takes precedence over its destinationScene name.
    if (segue.factory)
        return adopt(segue.factory());
    return instantiateViewController(segue.destinationScene);
}

const SegueDefinition *Storyboard::segue(const QString &identifier) const
{
    const auto it = m_segues.constFind(identifier);
    // The pointer refers into m_segues, so a later registerSegue may invalidate it.
    return it == m_segues.constEnd() ? nullptr : &*it;
}

std::unique_ptr<ViewController> Storyboard::adopt(std::unique_ptr<ViewController> controller)
{
    // A storyboard already set by the factory is kept.
    if (controller && !controller->storyboard())
        controller->setStoryboard(this);
    return controller;
}

StoryboardRegistry &StoryboardRegistry::shared()
{
    static StoryboardRegistry registry;
    return registry;
}

const QStringList &StoryboardRegistry::placeholderNames()
{
    static const QStringList names{QStringLiteral("Launch"), QStringLiteral("Login"),
                                   QStringLiteral("Essentials"), QStringLiteral("Universal"),
                                   QStringLiteral("Audio")};
    return names;
}

StoryboardRegistry::StoryboardRegistry()
{
    reset();
}

void StoryboardRegistry::reset()
{
    // Reset deletes every storyboard and forgets every interface before the placeholders come
    // back, so Storyboard pointers handed out earlier no longer point at live objects.
    qDeleteAll(m_storyboards);
    m_storyboards.clear();
    m_interfaces.clear();
    for (const QString &name : placeholderNames()) {
        Storyboard &board = registerStoryboard(name);
        // Until the real screens register, the initial scene is an empty screen titled
        // with the storyboard's name.
        board.setInitialScene(name, [name] {
            auto placeholder = std::make_unique<ViewController>();
            placeholder->setObjectName(name);
            placeholder->setTitle(name);
            return placeholder;
        });
    }
}

Storyboard &StoryboardRegistry::registerStoryboard(const QString &name)
{
    // operator[] inserts a null entry for a new name, which is filled at once; an existing name
    // returns its board unchanged.
    Storyboard *&board = m_storyboards[name];
    if (!board)
        board = new Storyboard(name, &m_owner);
    return *board;
}

Storyboard *StoryboardRegistry::storyboard(const QString &name) const
{
    // value() does not insert, so asking for an unknown name leaves the map as it was.
    Storyboard *board = m_storyboards.value(name);
    if (!board)
        qCWarning(lcUi) << "No storyboard named" << name;
    return board;
}

std::unique_ptr<ViewController>
StoryboardRegistry::instantiateInitialViewController(const QString &storyboardName)
{
    Storyboard *board = storyboard(storyboardName);
    return board ? board->instantiateInitialViewController() : nullptr;
}

void StoryboardRegistry::registerInterface(const QString &name, InterfaceFactory factory)
{
    m_interfaces.insert(name, std::move(factory));
}

std::unique_ptr<QWidget> StoryboardRegistry::loadInterface(const QString &name,
                                                           QObject *owner) const
{
    const auto it = m_interfaces.constFind(name);
    if (it == m_interfaces.constEnd() || !*it) {
        qCWarning(lcUi) << "No interface file named" << name;
        return nullptr;
    }
    // The owner is only passed on to the factory, which decides how to use it.
    return (*it)(owner);
}

} // namespace pt
