#pragma once

#include "Platform/Core/JsonMapper.h"

#include <QDateTime>
#include <QHash>
#include <QString>

// Base of the models the server's payloads are mapped into (the ...APIModelV1 classes) and of
// the brand's theme read from the bundle. Subclasses declare Q_GADGET, their own properties,
// and redeclare the two hooks, extending the base's answers:
//
//   static QHash<QString, QString> JSONKeyPathsByPropertyKey()
//   {
//       auto paths = PTBaseAPIModel::JSONKeyPathsByPropertyKey();
//       paths.insert(QStringLiteral("createdAt"), QStringLiteral("created_at"));
//       return paths;
//   }
//   static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key)
//   {
//       if (key == "artworkURL") ...;
//       return PTBaseAPIModel::JSONTransformerForKey(key);
//   }
class PTBaseAPIModel
{
    Q_GADGET
    Q_PROPERTY(QDateTime createdAt MEMBER createdAt)
    Q_PROPERTY(QDateTime updatedAt MEMBER updatedAt)

public:
    // The server's creation and last update times of the object; invalid when not sent.
    QDateTime createdAt;
    QDateTime updatedAt;

    // The base maps nothing: each property comes from the JSON key of its own name.
    static QHash<QString, QString> JSONKeyPathsByPropertyKey() { return {}; }
    static std::optional<pt::JsonTransformer> JSONTransformerForKey(QByteArrayView key);

    static pt::JsonTransformer createdAtJSONTransformer() { return _dateTransformer(); }
    static pt::JsonTransformer updatedAtJSONTransformer() { return _dateTransformer(); }

    // ISO 8601 text with a time part <-> date. A text that does not parse (a date without a
    // time among them) gives no date rather than an error; a non-text value is a mapping error.
    // Dates are written in UTC to the second with "Z".
    static pt::JsonTransformer _dateTransformer();
    // CSS hex colour text <-> colour; unparseable text gives no colour.
    static pt::JsonTransformer _hexColorTransformer();

    friend bool operator==(const PTBaseAPIModel &, const PTBaseAPIModel &) = default;
};
