/*
 * Builds a throwaway bundle folder for one test and points the main bundle at it. The folder holds
 * three JSON files: Info.json, endpoints.json and config.json. The constructor writes Info.json,
 * then the endpoint, then the settings. Each setter rewrites its one file and calls reload, so the
 * shared config service always reflects the latest files. The destructor puts the earlier bundle
 * root back and clears the config again.
 */
#pragma once

#include "Platform/Core/Bundle.h"
#include "Services/Config/ConfigService.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

// A bundle of its own for a test: the configuration's settings exactly as given (absent keys
// stay absent) and one endpoint, "local", at the fake server's port.
class EssentialsTestBundle
{
public:
    explicit EssentialsTestBundle(const QJsonObject &settings = {}, quint16 port = 1)
        : m_previousRoot(pt::Bundle::main().root())
    {
        write(QStringLiteral("Info.json"),
              QJsonObject{{QStringLiteral("CFBundleDisplayName"), QStringLiteral("Pulsetide")},
                          {QStringLiteral("CFBundleShortVersionString"), QStringLiteral("1.0")},
                          {QStringLiteral("CFBundleVersion"), QStringLiteral("1")},
                          {QStringLiteral("PT_BUILD_TYPE"), QStringLiteral("debug")}});
        // The endpoint is written before the settings, so the reload that setSettings triggers
        // sees both files.
        setEndpointPort(port);
        setSettings(settings);
    }
    ~EssentialsTestBundle()
    {
        // This runs in the destructor body, before m_dir is destroyed, so the bundle never points
        // at a deleted folder once this object is gone.
        pt::Bundle::main().setRoot(m_previousRoot);
        ConfigService::shared().reset();
    }

    void setSettings(const QJsonObject &settings)
    {
        // The settings object is stored under "settings" exactly as given; keys the caller omits
        // are simply not present.
        write(QStringLiteral("config.json"),
              QJsonObject{{QStringLiteral("development"), true},
                          {QStringLiteral("endpoint"), QStringLiteral("local")},
                          {QStringLiteral("keys"), QJsonObject()},
                          {QStringLiteral("features"), QJsonObject()},
                          {QStringLiteral("settings"), settings}});
        // Without this reload, ConfigService would keep serving the previous config.json.
        reload();
    }

    void setEndpointPort(quint16 port)
    {
        // The host carries the port inside its text, and secure is false, so the endpoint is plain
        // http to the loopback address.
        const QJsonObject local{{QStringLiteral("host"), QStringLiteral("127.0.0.1:%1").arg(port)},
                                {QStringLiteral("secure"), false}};
        write(QStringLiteral("endpoints.json"),
              QJsonObject{
                  {QStringLiteral("endpoints"), QJsonObject{{QStringLiteral("local"), local}}}});
        reload();
    }

private:
    void write(const QString &name, const QJsonObject &object)
    {
        QFile file(m_dir.filePath(name));
        // If the file cannot be opened, nothing is written and the old contents, if any, stay in
        // place.
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(QJsonDocument(object).toJson());
    }
    void reload()
    {
        // Setting the root again, even to the same path, is what makes the bundle pick up the
        // rewritten files.
        pt::Bundle::main().setRoot(m_dir.path()); // indexes the folder afresh
        // Resetting before loadConfig makes sure no value from the earlier config survives the
        // reload.
        ConfigService::shared().reset();
        ConfigService::shared().loadConfig();
    }

    QString m_previousRoot;
    // Removes its folder and files when the bundle object is destroyed.
    QTemporaryDir m_dir;
};
