#include "Platform/UI/RowDataModel.h"

#include <algorithm>

namespace pt {

namespace {

// The positions (into the sequence) of a longest increasing subsequence: the elements
// that can stay while everything else moves around them.
QList<int> longestIncreasing(const QList<int> &values)
{
    const int n = int(values.size());
    QList<int> tailIndex; // index of the smallest tail of each length
    QList<int> previous(n, -1);
    for (int i = 0; i < n; ++i) {
        auto it = std::lower_bound(tailIndex.begin(), tailIndex.end(), values[i],
                                   [&](int index, int value) { return values[index] < value; });
        const int length = int(it - tailIndex.begin());
        if (length > 0)
            previous[i] = tailIndex[length - 1];
        if (it == tailIndex.end())
            tailIndex.append(i);
        else
            *it = i;
    }
    QList<int> result;
    for (int i = tailIndex.isEmpty() ? -1 : tailIndex.last(); i >= 0; i = previous[i])
        result.prepend(i);
    return result;
}

// A row's key: its identifier and which occurrence of it this is, so that a builder that
// repeats an identifier still gets distinct rows. A pair, not a made-up text, so that no real
// identifier can ever equal the key of a repeated one.
struct RowKey
{
    QString identifier;
    int occurrence = 0;
    friend bool operator==(const RowKey &, const RowKey &) = default;
};

size_t qHash(const RowKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.identifier, key.occurrence);
}

QHash<RowKey, IndexPath> keyedPaths(const RowDataModel &model, QList<QList<RowKey>> &keys)
{
    QHash<RowKey, IndexPath> paths;
    paths.reserve(model.totalRowCount());
    QHash<QString, int> seen;
    keys.clear();
    for (int s = 0; s < model.sectionCount(); ++s) {
        keys.append(QList<RowKey>());
        keys[s].reserve(model.rowCount(s));
        for (int r = 0; r < model.rowCount(s); ++r) {
            const QString &id = model.item({s, r}).identifier;
            // Most identifiers are unique: count only the ones already met.
            int occurrence = 0;
            if (paths.contains(RowKey{id, 0}))
                occurrence = ++seen[id];
            RowKey key{id, occurrence};
            paths.insert(key, {s, r});
            keys[s].append(std::move(key));
        }
    }
    return paths;
}

// Marks the positions a longest increasing run keeps.
QList<bool> staysAt(const QList<int> &values)
{
    QList<bool> stays(values.size(), false);
    for (int i : longestIncreasing(values))
        stays[i] = true;
    return stays;
}

} // namespace

RowDataModel::RowDataModel(const QList<RowItem> &items)
{
    QHash<QString, int> sectionIndex;
    for (const RowItem &item : items) {
        auto it = sectionIndex.find(item.sectionName);
        if (it == sectionIndex.end()) {
            it = sectionIndex.insert(item.sectionName, int(m_sections.size()));
            m_sections.append({item.sectionName, {}});
        }
        m_sections[*it].rows.append(item);
    }
}

int RowDataModel::rowCount(int section) const
{
    return section >= 0 && section < m_sections.size() ? int(m_sections[section].rows.size()) : 0;
}

int RowDataModel::totalRowCount() const
{
    int total = 0;
    for (const Section &section : m_sections)
        total += int(section.rows.size());
    return total;
}

const RowItem &RowDataModel::item(const IndexPath &path) const
{
    return m_sections.at(path.section).rows.at(path.row);
}

std::optional<IndexPath> RowDataModel::indexPathOf(const QString &identifier) const
{
    for (int s = 0; s < m_sections.size(); ++s) {
        for (int r = 0; r < m_sections[s].rows.size(); ++r) {
            if (m_sections[s].rows[r].identifier == identifier)
                return IndexPath{s, r};
        }
    }
    return std::nullopt;
}

QList<RowItem> RowDataModel::items() const
{
    QList<RowItem> all;
    for (const Section &section : m_sections)
        all.append(section.rows);
    return all;
}

RowDiff RowDataModel::diff(const RowDataModel &from, const RowDataModel &to)
{
    RowDiff diff;

    // Sections, by name.
    QHash<QString, int> oldSection, newSection;
    for (int s = 0; s < from.sectionCount(); ++s)
        oldSection.insert(from.sectionName(s), s);
    for (int s = 0; s < to.sectionCount(); ++s)
        newSection.insert(to.sectionName(s), s);
    QList<bool> oldSectionSurvives(from.sectionCount(), true);
    for (int s = 0; s < from.sectionCount(); ++s) {
        if (!newSection.contains(from.sectionName(s))) {
            diff.deletedSections.append(s);
            oldSectionSurvives[s] = false;
        }
    }
    QList<bool> newSectionExisted(to.sectionCount(), true);
    QList<int> commonOldOrder; // old indexes of the kept sections, in new order
    QList<int> commonNewIndex;
    for (int s = 0; s < to.sectionCount(); ++s) {
        const auto it = oldSection.constFind(to.sectionName(s));
        if (it == oldSection.constEnd()) {
            diff.insertedSections.append(s);
            newSectionExisted[s] = false;
        } else {
            commonOldOrder.append(*it);
            commonNewIndex.append(s);
        }
    }
    const QList<bool> sectionStays = staysAt(commonOldOrder);
    for (int i = 0; i < commonOldOrder.size(); ++i) {
        if (!sectionStays[i])
            diff.movedSections.append({commonOldOrder[i], commonNewIndex[i]});
    }

    // Rows, by identifier.
    QList<QList<RowKey>> oldKeys, newKeys;
    const QHash<RowKey, IndexPath> oldPaths = keyedPaths(from, oldKeys);
    const QHash<RowKey, IndexPath> newPaths = keyedPaths(to, newKeys);

    for (int s = 0; s < oldKeys.size(); ++s) {
        if (!oldSectionSurvives[s])
            continue;
        for (int r = 0; r < oldKeys[s].size(); ++r) {
            const auto it = newPaths.constFind(oldKeys[s][r]);
            if (it == newPaths.constEnd() || !newSectionExisted[it->section])
                diff.deletedRows.append({s, r});
        }
    }
    for (int s = 0; s < newKeys.size(); ++s) {
        if (!newSectionExisted[s])
            continue;
        // Rows that stay in this section keep their place when they form the longest run
        // in the old order; the others move.
        QList<int> oldRowOrder;
        QList<int> newRows;
        QList<bool> modified;
        for (int r = 0; r < newKeys[s].size(); ++r) {
            const auto it = oldPaths.constFind(newKeys[s][r]);
            if (it == oldPaths.constEnd() || !oldSectionSurvives[it->section]) {
                diff.insertedRows.append({s, r});
                continue;
            }
            const IndexPath old = *it;
            const bool changed = !(from.item(old).data == to.item({s, r}).data);
            if (changed)
                diff.modifiedRows.append({old, {s, r}});
            if (from.sectionName(old.section) == to.sectionName(s)) {
                oldRowOrder.append(old.row);
                newRows.append(r);
                modified.append(changed);
            } else {
                diff.movedRows.append({old, {s, r}});
            }
        }
        const QList<bool> stays = staysAt(oldRowOrder);
        const int oldIndex = oldSection.value(to.sectionName(s));
        for (int i = 0; i < oldRowOrder.size(); ++i) {
            const RowChange change{{oldIndex, oldRowOrder[i]}, {s, newRows[i]}};
            if (!stays[i])
                diff.movedRows.append(change);
            else if (!modified[i])
                diff.unchangedRows.append(change);
        }
    }
    return diff;
}

RowDataModel RowDataModel::applying(const RowDataModel &from, const RowDiff &diff,
                                    const RowDataModel &to)
{
    // Rebuilt from the old model through the diff alone: rows the diff keeps come from the old
    // model, only inserted and modified rows (and the rows of inserted sections) from the new.
    QList<Section> sections(to.sectionCount());
    QList<bool> inserted(to.sectionCount(), false);
    for (int s : diff.insertedSections)
        if (s >= 0 && s < sections.size())
            inserted[s] = true;
    for (int s = 0; s < to.sectionCount(); ++s) {
        sections[s].name = to.sectionName(s);
        sections[s].rows.resize(to.rowCount(s));
        if (inserted[s])
            sections[s].rows = to.m_sections[s].rows;
    }
    auto place = [&](const IndexPath &at, const RowItem &item) {
        if (at.section >= 0 && at.section < sections.size() && at.row >= 0 &&
            at.row < sections[at.section].rows.size()) {
            RowItem &placed = sections[at.section].rows[at.row];
            placed = item;
            placed.sectionName = sections[at.section].name; // a row that moved section
        }
    };
    for (const RowChange &change : diff.unchangedRows)
        place(change.to, from.item(change.from));
    for (const RowChange &change : diff.movedRows)
        place(change.to, from.item(change.from));
    for (const RowChange &change : diff.modifiedRows)
        place(change.to, to.item(change.to));
    for (const IndexPath &path : diff.insertedRows)
        place(path, to.item(path));
    RowDataModel result;
    result.m_sections = std::move(sections);
    return result;
}

} // namespace pt
