#pragma once

#include "Services/API/PTBaseAPIModel.h"
#include "Templates/Essentials/Records/EssentialsClass.h"
#include "Templates/Essentials/Records/EssentialsClassSummary.h"

#include <QColor>
#include <QList>
#include <QStringList>
#include <QUrl>

// The server's catalogue objects as JSON models, and their conversion into unsaved records.
// Identifiers arrive as JSON numbers and are kept as decimal text; an object whose "id" is
// missing or not a whole number cannot be mapped (except a guide, which takes an identifier of
// its own).

class EssentialsGuideAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString body MEMBER body)
    Q_PROPERTY(QUrl artwork MEMBER artwork)
    Q_PROPERTY(QUrl video MEMBER video)

public:
    QString identifier;
    QString name;
    QString body;
    QUrl artwork;
    QUrl video;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    // Nothing when all four fields are absent: an empty guide object is no guide.
    EssentialsGuidePtr guideModel() const;
    friend bool operator==(const EssentialsGuideAPIModelV1 &,
                           const EssentialsGuideAPIModelV1 &) = default;
};

class EssentialsExerciseAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QStringList columns MEMBER columns)
    Q_PROPERTY(bool divider MEMBER divider)
    Q_PROPERTY(QColor shade MEMBER shade)

public:
    QString identifier;
    QStringList columns;
    bool divider = false;
    QColor shade; // invalid: no shade

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);
    static std::optional<pt::Error> validate(const EssentialsExerciseAPIModelV1 &model);

    EssentialsExercisePtr exerciseModel() const;
    friend bool operator==(const EssentialsExerciseAPIModelV1 &,
                           const EssentialsExerciseAPIModelV1 &) = default;
};

class EssentialsRoutineAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QString shortDescription MEMBER shortDescription)
    Q_PROPERTY(QString longDescription MEMBER longDescription)
    Q_PROPERTY(quint64 totalTimeSeconds MEMBER totalTimeSeconds)
    Q_PROPERTY(QUrl videoURL MEMBER videoURL)
    Q_PROPERTY(EssentialsGuideAPIModelV1 guide MEMBER guide)
    Q_PROPERTY(QList<EssentialsExerciseAPIModelV1> exercises MEMBER exercises)

public:
    QString identifier;
    QString name;
    QString shortDescription;
    QString longDescription;
    quint64 totalTimeSeconds = 0;
    QUrl videoURL;
    EssentialsGuideAPIModelV1 guide;
    QList<EssentialsExerciseAPIModelV1> exercises;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);
    static std::optional<pt::Error> validate(const EssentialsRoutineAPIModelV1 &model);

    // Class and position stay unset: the detail sync assigns them.
    EssentialsRoutinePtr routineModel() const;
    friend bool operator==(const EssentialsRoutineAPIModelV1 &,
                           const EssentialsRoutineAPIModelV1 &) = default;
};

class EssentialsClassSummaryAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QDateTime releaseDate MEMBER releaseDate)
    Q_PROPERTY(QUrl artwork MEMBER artwork)
    Q_PROPERTY(QString programIdentifier MEMBER programIdentifier)

public:
    QString identifier;
    QString name;
    QDateTime releaseDate;
    QUrl artwork;
    QString programIdentifier;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);
    static std::optional<pt::Error> validate(const EssentialsClassSummaryAPIModelV1 &model);

    EssentialsClassSummaryPtr classModel() const;
};

class EssentialsClassDetailAPIModelV1 : public PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QString identifier MEMBER identifier)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool complete MEMBER complete)
    Q_PROPERTY(QString desc MEMBER desc)
    Q_PROPERTY(QString status MEMBER status)
    Q_PROPERTY(QDateTime releaseDate MEMBER releaseDate)
    Q_PROPERTY(QString programIdentifier MEMBER programIdentifier)
    Q_PROPERTY(QString playlistIdentifier MEMBER playlistIdentifier)
    Q_PROPERTY(QString playlistMode MEMBER playlistMode)
    Q_PROPERTY(quint64 totalTimeSeconds MEMBER totalTimeSeconds)
    Q_PROPERTY(QUrl artwork MEMBER artwork)
    Q_PROPERTY(QList<EssentialsRoutineAPIModelV1> routines MEMBER routines)
    Q_PROPERTY(EssentialsGuideAPIModelV1 guide MEMBER guide)

public:
    QString identifier;
    QString name;
    bool complete = false;
    QString desc; // read, kept in no record
    QString status;
    QDateTime releaseDate;
    QString programIdentifier;
    QString playlistIdentifier; // null when the class names no playlist
    QString playlistMode;
    quint64 totalTimeSeconds = 0;
    QUrl artwork;
    QList<EssentialsRoutineAPIModelV1> routines;
    EssentialsGuideAPIModelV1 guide;

    static QHash<QString, QString> JSONKeyPathsByPropertyKey();
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);
    static std::optional<pt::Error> validate(const EssentialsClassDetailAPIModelV1 &model);

    // The class with its routines, exercises, columns and guides attached, all unsaved.
    EssentialsClassPtr classModel() const;
};

Q_DECLARE_METATYPE(EssentialsGuideAPIModelV1)
Q_DECLARE_METATYPE(EssentialsExerciseAPIModelV1)
Q_DECLARE_METATYPE(EssentialsRoutineAPIModelV1)

namespace essentials {

// A JSON number that is a whole number as its decimal text, the form ids are kept in; an empty
// text for anything else.
QString wholeNumberText(const QJsonValue &json);

// An unsaved guide with these fields; nothing when all four are absent, as an empty guide
// object is no guide.
EssentialsGuidePtr guideRecord(const QString &title, const QString &body, const QUrl &artwork,
                               const QUrl &video);

// Maps one model and checks what the key map cannot express (a required numeric "id").
template <typename M> pt::Result<M> mapModel(const QJsonValue &json)
{
    auto model = pt::JsonMapper::fromJson<M>(json);
    if (!model)
        return model.error();
    if constexpr (requires(const M &m) { M::validate(m); }) {
        if (auto error = M::validate(model.value()))
            return *error;
    }
    return model;
}

// A list where any element that cannot be mapped fails the whole list.
template <typename M> pt::Result<QList<M>> mapModelList(const QJsonValue &json)
{
    if (!json.isArray()) {
        return pt::JsonMapping::makeError(pt::JsonMapping::NotAnArray,
                                          QStringLiteral("a list of %1 expects a JSON array")
                                              .arg(QLatin1String(M::staticMetaObject.className())));
    }
    QList<M> models;
    const QJsonArray array = json.toArray();
    for (const QJsonValue &element : array) {
        auto model = mapModel<M>(element);
        if (!model)
            return model.error();
        models.append(std::move(model).value());
    }
    return models;
}

} // namespace essentials
