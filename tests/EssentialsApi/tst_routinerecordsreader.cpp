// The class detail's routines read straight from the JSON must be the records the JSON models
// make, field by field and down to null texts (a null text is stored as NULL, an empty one as
// ''), over the catalogue the fake server serves and over values of every odd kind; whatever
// the straight reading leaves to the models must still come out as the models read it.

#include "Templates/Essentials/API/EssentialsClassPayloads.h"
#include "Templates/Essentials/API/EssentialsRoutineRecordsReader.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QMetaProperty>
#include <QTest>

namespace {

// Reads a JSON file into its top-level object. A file that cannot be opened, or whose root is not
// an object, gives an empty object, so a missing fixture fails the catalogue check in the data
// function instead of quietly adding no rows.
QJsonObject jsonFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// Wraps a class detail the way the payload functions take it: "result" true, with the detail under
// "response". Both readings in the test get this same envelope.
QJsonObject envelopeOf(const QJsonObject &response)
{
    return QJsonObject{{"result", true}, {"response", response}};
}

// Every property of the record as text, with null texts told apart from empty ones.
QString fieldsOf(const pt::Record &record)
{
    QStringList fields;
    const QMetaObject *meta = record.recordMetaObject();
    // Walks every property the record's meta-object reports, inherited ones included, and reads
    // each on the gadget. Two records then compare as one line of text.
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        const QVariant value = property.readOnGadget(&record);
        QString shown = value.toString();
        // Colours are rewritten as #AARRGGBB so alpha differences show, and an invalid colour gets
        // its own marker.
        if (value.metaType() == QMetaType::fromType<QColor>())
            shown = value.value<QColor>().isValid() ? value.value<QColor>().name(QColor::HexArgb)
                                                    : QStringLiteral("<no colour>");
        // A null QString and an empty one convert to the same empty text, so only QString-typed
        // null values are marked "<null>". This is what tells a NULL text apart from ''.
        if (value.metaType() == QMetaType::fromType<QString>() && value.toString().isNull())
            shown = QStringLiteral("<null>");
        // Each field appears as name=value, joined by single spaces, e.g. "id=501 name=Round ...".
        fields.append(QStringLiteral("%1=%2").arg(QLatin1String(property.name()), shown));
    }
    return fields.join(QLatin1Char(' '));
}

// The whole tree under the class as lines of text, in order.
QStringList treeOf(const EssentialsClass &detail)
{
    // The class line comes first, then the class guide if there is one, then each routine with its
    // guide, exercises and columns. Each level is indented one more space, so differences in order
    // and in nesting both make the lists unequal.
    QStringList lines{QStringLiteral("class ") + fieldsOf(detail)};
    if (const auto guide = detail.guide())
        lines.append(QStringLiteral(" class guide ") + fieldsOf(*guide));
    for (const EssentialsRoutinePtr &routine : detail.routines()) {
        lines.append(QStringLiteral(" routine ") + fieldsOf(*routine));
        if (const auto guide = routine->guide())
            lines.append(QStringLiteral("  guide ") + fieldsOf(*guide));
        for (const EssentialsExercisePtr &exercise : routine->exercises()) {
            lines.append(QStringLiteral("  exercise ") + fieldsOf(*exercise));
            for (const EssentialsExerciseColumnPtr &column : exercise->columns())
                lines.append(QStringLiteral("   column ") + fieldsOf(*column));
        }
    }
    return lines;
}

QStringList outcomeOf(const pt::Result<EssentialsClassPtr> &result)
{
    // A failure collapses to a single line of domain, code and message. Two failing readings
    // therefore compare equal only when all three match.
    if (!result)
        return {QStringLiteral("error %1 %2: %3")
                    .arg(result.error().domain)
                    .arg(result.error().code)
                    .arg(result.error().message)};
    return treeOf(*result.value());
}

// A class with one routine holding every field in its plain form: a guide, and an exercise
// with columns and a style.
QJsonObject plainClass()
{
    // The middle column is an empty text, so the plain case already carries an empty entry in a
    // column list.
    const QJsonObject exercise{{"id", 5001},
                               {"exercise_cols", QJsonArray{"Squat", "", "Rest"}},
                               {"style", QJsonObject{{"divider", false}, {"shade", "#80ff8000"}}},
                               {"created_at", "2015-01-01T00:00:00Z"}};
    const QJsonObject guide{{"id", 77},
                            {"name", "Tips"},
                            {"description", "Go"},
                            {"artwork_url", "http://127.0.0.1/g.png"},
                            {"video_url", "http://127.0.0.1/g.mp4"}};
    // The routine's second exercise holds only an id, so every other exercise field is absent in
    // the plain case.
    const QJsonObject routine{{"id", 501},
                              {"name", "Round"},
                              {"short_description", "Short"},
                              {"description", "Long"},
                              {"total_time", 300},
                              {"video_url", "http://127.0.0.1/r.mp4"},
                              {"updated_at", "2015-01-02T00:00:00Z"},
                              {"guide", guide},
                              {"exercises", QJsonArray{exercise, QJsonObject{{"id", 5002}}}}};
    // The class guide holds only a name, and the class has exactly one routine.
    return QJsonObject{{"id", 50},
                       {"name", "Plain"},
                       {"complete", true},
                       {"updated_at", "2015-01-03T00:00:00Z"},
                       {"guide", QJsonObject{{"name", "About"}}},
                       {"routines", QJsonArray{routine}}};
}

// Sets `key` of the plain class's object named by `where` ("class", "routine", "guide",
// "exercise", "style"); an undefined value removes the key.
QJsonObject plainClassWith(const QString &where, const QString &key, const QJsonValue &value)
{
    // put takes its object by value and returns the changed copy, so each branch must store the
    // result back.
    const auto put = [&](QJsonObject object) {
        if (value.isUndefined())
            object.remove(key);
        else
            object.insert(key, value);
        return object;
    };
    // Each call starts from a fresh plain class, so no variant sees another's change.
    QJsonObject detail = plainClass();
    if (where == QLatin1String("class"))
        return put(detail);
    // QJson values are held by value, so the routine, its exercise list and the first exercise are
    // taken out here. They are written back bottom-up below.
    QJsonObject routine = detail.value("routines").toArray().at(0).toObject();
    QJsonArray exercises = routine.value("exercises").toArray();
    QJsonObject exercise = exercises.at(0).toObject();
    // "guide" means the routine's guide, not the class guide, and "style" means the first
    // exercise's style. An unknown `where` changes nothing and returns the plain class.
    if (where == QLatin1String("routine"))
        routine = put(routine);
    else if (where == QLatin1String("guide"))
        routine.insert("guide", put(routine.value("guide").toObject()));
    else if (where == QLatin1String("exercise"))
        exercise = put(exercise);
    else if (where == QLatin1String("style"))
        exercise.insert("style", put(exercise.value("style").toObject()));
    exercises.replace(0, exercise);
    // Writing the rebuilt list back would overwrite a value just set on the routine's "exercises",
    // or re-add the key just removed. For example, "exercises null" would turn back into the
    // two-exercise list.
    if (where != QLatin1String("routine") || key != QLatin1String("exercises"))
        routine.insert("exercises", exercises);
    // The class ends up with exactly the one changed routine.
    detail.insert("routines", QJsonArray{routine});
    return detail;
}

} // namespace

class TestRoutineRecordsReader : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameRecordsAsTheModels_data()
    {
        // Each row pairs a class detail with whether the straight reader must accept its routines.
        QTest::addColumn<QJsonObject>("detail");
        QTest::addColumn<bool>("readStraight");

        // Every class in the fake server's catalogue becomes a row that must read straight.
        // QVERIFY fails the data function if the fixture is missing or lists no classes.
        const QJsonArray catalogue =
            jsonFile(QStringLiteral(PT_BRANDSERVER_FIXTURES_DIR "/essentials.json"))
                .value("classes")
                .toArray();
        QVERIFY(!catalogue.isEmpty());
        for (const QJsonValue &detail : catalogue) {
            // Rows are named after the class id. A class without an id would be named "served
            // class 0", and two classes with the same id would give two rows of the same name.
            const QByteArray name =
                "served class " + QByteArray::number(detail.toObject().value("id").toInteger());
            QTest::newRow(name.constData()) << detail.toObject() << true;
        }
        // The payload fixture holds an exercise without an id: the models refuse the list.
        QTest::newRow("payload fixture")
            << jsonFile(QStringLiteral(PT_ESSENTIALS_API_FIXTURES "/class_detail.json"))
                   .value("response")
                   .toObject()
            << false;
        QTest::newRow("plain") << plainClass() << true;

        // One change to the plain class, plus whether the straight reader must still take the
        // routines.
        struct Variant
        {
            const char *name;
            const char *where;
            const char *key;
            QJsonValue value;
            bool readStraight;
        };
        // An undefined value makes plainClassWith remove the key, which is distinct from setting
        // it to a JSON null.
        const QJsonValue absent(QJsonValue::Undefined);
        const QJsonValue null(QJsonValue::Null);
        // By this table, the straight reader takes whole doubles and ids past 2^53 as routine ids,
        // null or empty texts, unparseable URLs and dates, and null or absent lists, guides and
        // styles. It declines text or fractional routine ids, negative or non-integer times, and
        // values of the wrong JSON type. "class id as text" still reads straight because the
        // reader never sees class-level keys.
        const Variant variants[] = {
            {"routines absent", "class", "routines", absent, true},
            {"routines null", "class", "routines", null, true},
            {"routines empty", "class", "routines", QJsonArray{}, true},
            {"routines not a list", "class", "routines", QJsonObject{}, false},
            {"routine element no object", "class", "routines", QJsonArray{"x"}, false},
            {"class id as text", "class", "id", "50", true},
            {"routine id absent", "routine", "id", absent, false},
            {"routine id null", "routine", "id", null, false},
            {"routine id as text", "routine", "id", "501", false},
            {"routine id whole double", "routine", "id", 501.0, true},
            {"routine id fraction", "routine", "id", 501.5, false},
            {"routine id past 2^53", "routine", "id", qint64(1) << 60, true},
            {"routine name null", "routine", "name", null, true},
            {"routine name empty", "routine", "name", "", true},
            {"routine name a number", "routine", "name", 7, false},
            {"routine description absent", "routine", "description", absent, true},
            {"total time null", "routine", "total_time", null, true},
            {"total time below zero", "routine", "total_time", -1, false},
            {"total time fraction", "routine", "total_time", 2.5, false},
            {"total time boolean", "routine", "total_time", true, false},
            {"total time as text", "routine", "total_time", "300", false},
            {"video url empty", "routine", "video_url", "", true},
            {"video url no url", "routine", "video_url", "http://[::1", true},
            {"video url a number", "routine", "video_url", 3, false},
            {"routine date not a date", "routine", "updated_at", "soon", true},
            {"routine date null", "routine", "updated_at", null, true},
            {"routine date a number", "routine", "updated_at", 5, false},
            {"exercises null", "routine", "exercises", null, true},
            {"exercises absent", "routine", "exercises", absent, true},
            {"exercises not a list", "routine", "exercises", QJsonObject{}, false},
            {"exercise element no object", "routine", "exercises", QJsonArray{1}, false},
            {"guide null", "routine", "guide", null, true},
            {"guide empty", "routine", "guide", QJsonObject{}, true},
            {"guide not an object", "routine", "guide", "tips", false},
            {"guide texts empty", "routine", "guide", QJsonObject{{"name", ""}}, true},
            {"guide id as text", "guide", "id", "x", true},
            {"guide id null", "guide", "id", null, true},
            {"guide name only", "guide", "description", absent, true},
            {"guide name a number", "guide", "name", 3, false},
            {"guide date a number", "guide", "created_at", 3, false},
            {"guide artwork empty", "guide", "artwork_url", "", true},
            {"exercise id absent", "exercise", "id", absent, false},
            {"exercise id as text", "exercise", "id", "5001", false},
            {"columns null", "exercise", "exercise_cols", null, true},
            {"columns empty", "exercise", "exercise_cols", QJsonArray{}, true},
            {"column a number", "exercise", "exercise_cols", QJsonArray{"a", 1}, false},
            {"columns not a list", "exercise", "exercise_cols", "a", false},
            {"style null", "exercise", "style", null, true},
            {"style absent", "exercise", "style", absent, true},
            {"style not an object", "exercise", "style", 3, false},
            {"exercise date a number", "exercise", "created_at", 1, false},
            {"divider true", "style", "divider", true, true},
            {"divider null", "style", "divider", null, true},
            {"divider a number", "style", "divider", 1, false},
            {"shade null", "style", "shade", null, true},
            {"shade empty", "style", "shade", "", true},
            {"shade no colour", "style", "shade", "nonsense", true},
            {"shade absent", "style", "shade", absent, true},
            {"shade a number", "style", "shade", 5, false},
        };
        // Each variant becomes a row named after it.
        for (const Variant &variant : variants) {
            QTest::newRow(variant.name) << plainClassWith(QLatin1String(variant.where),
                                                          QLatin1String(variant.key), variant.value)
                                        << variant.readStraight;
        }
    }
    void sameRecordsAsTheModels()
    {
        QFETCH(QJsonObject, detail);
        QFETCH(bool, readStraight);
        // Which reading the detail fetch takes: the straight one must be the common case.
        QCOMPARE(EssentialsRoutineRecordsReader::read(detail.value("routines")).has_value(),
                 readStraight);
        const QJsonObject envelope = envelopeOf(detail);
        // Both readings must give the same tree, or the same error, for every row. This includes
        // rows the straight reader declines, where the detail fetch leaves the work to the models.
        QCOMPARE(outcomeOf(EssentialsClassPayloads::wholeClassDetail(envelope)),
                 outcomeOf(EssentialsClassPayloads::wholeClassDetailThroughModels(envelope)));
    }
};

// A GUI-less main, since the test only reads JSON into records.
QTEST_GUILESS_MAIN(TestRoutineRecordsReader)
#include "tst_routinerecordsreader.moc"
