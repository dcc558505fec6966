#include "Platform/Storage/RecordNotifications.h"

#include "Platform/Core/Dispatch.h"

#include <QHash>
#include <mutex>

namespace pt::RecordNotices {

namespace {

struct ClassChanges
{
    RecordList inserted;
    RecordList updated;
    RecordList deleted;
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

void appendOnce(RecordList &list, const RecordPtr &record)
{
    if (!list.contains(record))
        list.append(record);
}

void collect(Collected &collected, const QString &className, RecordChange change,
             const RecordPtr &record)
{
    if (!collected.changes.contains(className))
        collected.classOrder.append(className);
    ClassChanges &changes = collected.changes[className];
    switch (change) {
    case RecordChange::Insert:
        appendOnce(changes.inserted, record);
        break;
    case RecordChange::Update:
        appendOnce(changes.updated, record);
        break;
    case RecordChange::Delete:
        appendOnce(changes.deleted, record);
        break;
    }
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
        RecordList all;
        const std::pair<const QString &, const RecordList &> kinds[] = {
            {RecordInsertNotification, changes.inserted},
            {RecordUpdateNotification, changes.updated},
            {RecordDeleteNotification, changes.deleted},
        };
        for (const auto &[name, records] : kinds) {
            if (records.isEmpty())
                continue;
            postNotice(name, className, records);
            for (const RecordPtr &record : records)
                appendOnce(all, record);
        }
        postNotice(RecordAnyChangeNotification, className, all);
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

RecordList instances(const Notification &notification)
{
    return notification.userInfo.value(RecordInstanceSetKey).value<RecordList>();
}

} // namespace pt::RecordNotices
