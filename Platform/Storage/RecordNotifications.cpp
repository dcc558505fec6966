/*
 * Collects record change notices per record class and posts them on the main thread, either at
 * once or when the outermost process-wide batch ends. publish and publishAll check the shared
 * batch state under its mutex. With a batch open, they add the change to the shared Collected;
 * otherwise they build a one-change Collected and hand it to Dispatch::main. endBatch swaps out
 * what was collected once the depth falls to zero. postAll walks the classes in first-change
 * order, posting each non-empty kind and then the any-change notice.
 */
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
    // Deduplicates by the record's address, so a record changed twice keeps its first place in
    // records.
    QSet<const Record *> members;

    // Room for `count` more records.
    void reserveMore(qsizetype count)
    {
        records.reserve(records.size() + count);
        members.reserve(members.size() + count);
    }

    void add(const RecordPtr &record)
    {
        // Inserting grows members only for a record not seen yet, so the size comparison tells a
        // new record apart without a second lookup.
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
    // A class's first change appends it to classOrder, which fixes the order postAll posts in.
    if (!collected.changes.contains(className))
        collected.classOrder.append(className);
    return collected.changes[className];
}

RecordSet &setOf(ClassChanges &changes, RecordChange change)
{
    switch (change) {
    case RecordChange::Insert:
        return changes.inserted;
    case RecordChange::Update:
        return changes.updated;
    case RecordChange::Delete:
        // Delete falls through to the return below, so any value other than Insert or Update lands
        // in deleted.
        break;
    }
    return changes.deleted;
}

void collectInto(ClassChanges &changes, RecordChange change, const RecordPtr &record)
{
    setOf(changes, change).add(record);
}

// A committed transaction's changes: a class tree's come in short runs of a few classes
// (columns, an exercise, columns...). Each class's entry is found once, after every class of
// the transaction has its entry (a new one may move the others), and its sets grow once.
void collectAll(Collected &collected, const std::vector<Change> &changes)
{
    struct ClassRun
    {
        // Points into the caller's changes vector, which outlives this function.
        const QString *className;
        ClassChanges *changes = nullptr;
        qsizetype counts[3] = {0, 0, 0}; // by RecordChange
    };
    std::vector<ClassRun> classes; // in the order they first changed
    std::vector<size_t> classOf;
    classOf.reserve(changes.size());
    size_t last = 0;
    for (const Change &change : changes) {
        // last remembers the previous change's class, so a run of one class skips the search. A
        // new class searches from index 0 and is appended if absent. For example, with classes A,
        // B, A, the third change finds A at 0.
        if (classes.empty() || *classes[last].className != change.recordClassName) {
            last = 0;
            while (last < classes.size() && *classes[last].className != change.recordClassName)
                ++last;
            if (last == classes.size())
                classes.push_back(ClassRun{&change.recordClassName});
        }
        ++classes[last].counts[int(change.change)];
        classOf.push_back(last);
    }
    for (const ClassRun &run : classes)
        changesOf(collected, *run.className);
    // Pointers into collected.changes are taken only after the loop above has inserted every
    // class's entry.
    for (ClassRun &run : classes) {
        run.changes = &collected.changes[*run.className];
        for (const RecordChange change :
             {RecordChange::Insert, RecordChange::Update, RecordChange::Delete}) {
            if (const qsizetype count = run.counts[int(change)])
                setOf(*run.changes, change).reserveMore(count);
        }
    }
    // classOf maps each change back to its run, so no hash lookup is made per change.
    for (size_t i = 0; i < changes.size(); ++i)
        collectInto(*classes[classOf[i]].changes, changes[i].change, changes[i].record);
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
        const std::pair<const QString &, const RecordList &> kinds[] = {
            {RecordInsertNotification, changes.inserted.records},
            {RecordUpdateNotification, changes.updated.records},
            {RecordDeleteNotification, changes.deleted.records},
        };
        RecordSet all;
        const RecordList *only = nullptr; // the one kind of change, when there is one
        int kindsChanged = 0;
        for (const auto &[name, records] : kinds) {
            if (records.isEmpty())
                continue;
            postNotice(name, className, records);
            // Ends pointing at the last non-empty list; it is read only when exactly one kind
            // changed.
            only = &records;
            ++kindsChanged;
        }
        // For example, inserted {a} and updated {a, b} give an any-change list of {a, b}, with a
        // once.
        if (kindsChanged > 1) {
            for (const auto &[name, records] : kinds) {
                for (const RecordPtr &record : records)
                    all.add(record);
            }
        }
        // Each kind's list names a record once already; only several kinds need merging.
        postNotice(RecordAnyChangeNotification, className, kindsChanged == 1 ? *only : all.records);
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
        // An endBatch without a matching beginBatch leaves the depth at zero rather than making it
        // negative.
        if (state().depth == 0)
            return;
        if (--state().depth > 0)
            return;
        // Swapped out under the lock and posted from the main-thread block, so the posting never
        // holds the mutex that saving threads take.
        ready = std::exchange(state().collected, Collected{});
    }
    // A batch that collected nothing posts nothing.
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
    // Outside a batch, each change becomes its own main-thread block with its own notices.
    Dispatch::main([single = std::move(single)] { postAll(single); });
}

void publishAll(const std::vector<Change> &changes)
{
    {
        std::lock_guard lock(state().mutex);
        if (state().depth > 0) {
            collectAll(state().collected, changes);
            return;
        }
    }
    // Each publish takes the lock again, so a batch opened meanwhile collects the remaining
    // changes.
    for (const Change &change : changes)
        publish(change.recordClassName, change.change, change.record);
}

RecordList instances(const Notification &notification)
{
    // A notice without the key yields an empty list.
    return notification.userInfo.value(RecordInstanceSetKey).value<RecordList>();
}

} // namespace pt::RecordNotices
