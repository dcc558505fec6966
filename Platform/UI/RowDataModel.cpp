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

// A key per row that stays unique when a builder repeats an identifier.
QHash<QString, IndexPath> keyedPaths(const RowDataModel &model, QList<QList<QString>> &keys)
{
    QHash<QString, IndexPath> paths;
    QHash<QString, int> seen;
    keys.clear();
    for (int s = 0; s < model.sectionCount(); ++s) {
        keys.append(QList<QString>());
        for (int r = 0; r < model.rowCount(s); ++r) {
            const QString &id = model.item({s, r}).identifier;
            const int occurrence = seen[id]++;
            const QString key =
                occurrence == 0 ? id : id + QChar(0x1f) + QString::number(occurrence);
            keys[s].append(key);
            paths.insert(key, {s, r});
        }
    }
    return paths;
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
    for (int s = 0; s < from.sectionCount(); ++s) {
        if (!newSection.contains(from.sectionName(s)))
            diff.deletedSections.append(s);
    }
    QList<int> commonOldOrder; // old indexes of the kept sections, in new order
    QList<int> commonNewIndex;
    for (int s = 0; s < to.sectionCount(); ++s) {
        const auto it = oldSection.constFind(to.sectionName(s));
        if (it == oldSection.constEnd()) {
            diff.insertedSections.append(s);
        } else {
            commonOldOrder.append(*it);
            commonNewIndex.append(s);
        }
    }
    const QList<int> stayingSections = longestIncreasing(commonOldOrder);
    for (int i = 0; i < commonOldOrder.size(); ++i) {
        if (!stayingSections.contains(i))
            diff.movedSections.append({commonOldOrder[i], commonNewIndex[i]});
    }

    // Rows, by identifier.
    QList<QList<QString>> oldKeys, newKeys;
    const QHash<QString, IndexPath> oldPaths = keyedPaths(from, oldKeys);
    const QHash<QString, IndexPath> newPaths = keyedPaths(to, newKeys);
    auto oldSectionSurvives = [&](int s) { return !diff.deletedSections.contains(s); };
    auto newSectionExisted = [&](int s) { return !diff.insertedSections.contains(s); };

    for (int s = 0; s < oldKeys.size(); ++s) {
        if (!oldSectionSurvives(s))
            continue;
        for (int r = 0; r < oldKeys[s].size(); ++r) {
            const auto it = newPaths.constFind(oldKeys[s][r]);
            if (it == newPaths.constEnd() || !newSectionExisted(it->section))
                diff.deletedRows.append({s, r});
        }
    }
    for (int s = 0; s < newKeys.size(); ++s) {
        if (!newSectionExisted(s))
            continue;
        // Rows that stay in this section keep their place when they form the longest run
        // in the old order; the others move.
        QList<int> oldRowOrder;
        QList<int> newRows;
        for (int r = 0; r < newKeys[s].size(); ++r) {
            const auto it = oldPaths.constFind(newKeys[s][r]);
            if (it == oldPaths.constEnd() || !oldSectionSurvives(it->section)) {
                diff.insertedRows.append({s, r});
                continue;
            }
            const IndexPath old = *it;
            const bool sameSection = from.sectionName(old.section) == to.sectionName(s);
            if (!(from.item(old).data == to.item({s, r}).data))
                diff.modifiedRows.append({old, {s, r}});
            if (sameSection) {
                oldRowOrder.append(old.row);
                newRows.append(r);
            } else {
                diff.movedRows.append({old, {s, r}});
            }
        }
        const QList<int> staying = longestIncreasing(oldRowOrder);
        const int oldIndex = oldSection.value(to.sectionName(s));
        for (int i = 0; i < oldRowOrder.size(); ++i) {
            const RowChange change{{oldIndex, oldRowOrder[i]}, {s, newRows[i]}};
            const bool modified = diff.modifiedRows.contains(change);
            if (!staying.contains(i))
                diff.movedRows.append(change);
            else if (!modified)
                diff.unchangedRows.append(change);
        }
    }
    return diff;
}

} // namespace pt
