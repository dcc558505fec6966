#include "Platform/Storage/RecordNotifications.h"

#include "Platform/Core/Dispatch.h"

#include <QHash>
#include <QSet>
#include <mutex>

namespace pt::RecordNotices {

namespace {

// Records in the order they first changed, each once.
struct RecordSet
{
    RecordList records;
    QSet<const Record *> members;

    void add(const RecordPtr &record)
    {
        const qsizetype before = members.size();
        members.insert(record.get());
        if (members.size() != before)
            records.append(record);
    }
};

struct ClassChanges
{
    RecordSet inserted;
    RecordSet updated;
    RecordSet deleted;
};

struct Collected
{
    QStringList classOrder;
    QHash<QString, ClassChanges> changes;
};

struct BatchState
{
    std::mutex mutex; // guards depth and collected; any thread that saves or batches
    int depth = 0;
    Collected collected;
};

BatchState &state()
{
    static BatchState batchState;
    return batchState;
}

ClassChanges &changesOf(Collected &collected, const QString &className)
{
    if (!collected.changes.contains(className))
        collected.classOrder.append(className);
    return collected.changes[className];
}

void collectInto(ClassChanges &changes, RecordChange change, const RecordPtr &record)
{
    switch (change) {
    case RecordChange::Insert:
        changes.inserted.add(record);
        break;
    case RecordChange::Update:
        changes.updated.add(record);
        break;
    case RecordChange::Delete:
        changes.deleted.add(record);
        break;
    }
}

void collect(Collected &collected, const QString &className, RecordChange change,
             const RecordPtr &record)
{
    collectInto(changesOf(collected, className), change, record);
}

void postNotice(const QString &name, const QString &className, const RecordList &records)
{
    NotificationCenter::defaultCenter().post(
        name, className, QVariantMap{{RecordInstanceSetKey, QVariant::fromValue(records)}});
}

void postAll(const Collected &collected)
{
    for (const QString &className : collected.classOrder) {
        const ClassChanges &changes = collected.changes.value(className);
        RecordSet all;
        const std::pair<const QString &, const RecordList &> kinds[] = {
            {RecordInsertNotification, changes.inserted.records},
            {RecordUpdateNotification, changes.updated.records},
            {RecordDeleteNotification, changes.deleted.records},
        };
        for (const auto &[name, records] : kinds) {
            if (records.isEmpty())
                continue;
            postNotice(name, className, records);
            for (const RecordPtr &record : records)
                all.add(record);
        }
        postNotice(RecordAnyChangeNotification, className, all.records);
    }
}

} // namespace

void beginBatch()
{
    std::lock_guard lock(state().mutex);
    ++state().depth;
}

void endBatch()
{
    Collected ready;
    {
        std::lock_guard lock(state().mutex);
        if (state().depth == 0)
            return;
        if (--state().depth > 0)
            return;
        ready = std::exchange(state().collected, Collected{});
    }
    if (ready.classOrder.isEmpty())
        return;
    Dispatch::main([ready = std::move(ready)] { postAll(ready); });
}

bool isBatching()
{
    std::lock_guard lock(state().mutex);
    return state().depth > 0;
}

void publish(const QString &recordClassName, RecordChange change, const RecordPtr &record)
{
    {
        std::lock_guard lock(state().mutex);
        if (state().depth > 0) {
            collect(state().collected, recordClassName, change, record);
            return;
        }
    }
    Collected single;
    collect(single, recordClassName, change, record);
    Dispatch::main([single = std::move(single)] { postAll(single); });
}

void publishAll(const std::vector<Change> &changes)
{
    {
        std::lock_guard lock(state().mutex);
        if (state().depth > 0) {
            // A transaction's changes come in runs of one class: its entry is looked up once
            // per run. (A new class may move the entries, and is looked up as it comes.)
            ClassChanges *run = nullptr;
            const QString *runClass = nullptr;
            for (const Change &change : changes) {
                if (!run || *runClass != change.recordClassName) {
                    run = &changesOf(state().collected, change.recordClassName);
                    runClass = &change.recordClassName;
                }
                collectInto(*run, change.change, change.record);
            }
            return;
        }
    }
    for (const Change &change : changes)
        publish(change.recordClassName, change.change, change.record);
}

RecordList instances(const Notification &notification)
{
    return notification.userInfo.value(RecordInstanceSetKey).value<RecordList>();
}

} // namespace pt::RecordNotices
