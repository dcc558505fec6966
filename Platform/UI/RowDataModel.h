#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

namespace pt {

// One row of a list screen as a row builder makes it. Rows are told apart by identifier;
// data (the cell model) decides whether a row kept its identity but changed.
struct RowItem
{
    QString identifier;
    QString sectionName; // empty: the unnamed section
    QString cellIdentifier;
    QVariant data;

    friend bool operator==(const RowItem &, const RowItem &) = default;
};

struct IndexPath
{
    int section = 0;
    int row = 0;

    friend bool operator==(const IndexPath &, const IndexPath &) = default;
    friend auto operator<=>(const IndexPath &, const IndexPath &) = default;
};

inline size_t qHash(const IndexPath &path, size_t seed = 0)
{
    return qHashMulti(seed, path.section, path.row);
}

struct RowChange
{
    IndexPath from; // in the old model
    IndexPath to;   // in the new model
    friend bool operator==(const RowChange &, const RowChange &) = default;
};

struct SectionMove
{
    int from = 0;
    int to = 0;
    friend bool operator==(const SectionMove &, const SectionMove &) = default;
};

// What changed between two models, in the terms of a batch update: deletions at old
// positions, insertions at new ones, moves and modifications from old to new. Rows of a
// deleted or inserted section are covered by the section and not listed.
struct RowDiff
{
    QList<IndexPath> deletedRows;
    QList<IndexPath> insertedRows;
    QList<RowChange> modifiedRows;
    QList<RowChange> movedRows;
    QList<int> deletedSections;
    QList<int> insertedSections;
    QList<SectionMove> movedSections;
    // Rows that kept identity, data and relative place (for views that keep their cells).
    QList<RowChange> unchangedRows;

    bool hasChanges() const
    {
        return !deletedRows.isEmpty() || !insertedRows.isEmpty() || !modifiedRows.isEmpty() ||
               !movedRows.isEmpty() || !deletedSections.isEmpty() || !insertedSections.isEmpty() ||
               !movedSections.isEmpty();
    }
};

// Ordered rows grouped into sections (in the order their names first appear).
class RowDataModel
{
public:
    RowDataModel() = default;
    explicit RowDataModel(const QList<RowItem> &items);

    bool isEmpty() const { return m_sections.isEmpty(); }
    int sectionCount() const { return int(m_sections.size()); }
    QString sectionName(int section) const { return m_sections.value(section).name; }
    int rowCount(int section) const;
    int totalRowCount() const;
    const RowItem &item(const IndexPath &path) const;
    std::optional<IndexPath> indexPathOf(const QString &identifier) const;
    QList<RowItem> items() const;

    // Linear in the rows of both models (hash lookups by identifier).
    static RowDiff diff(const RowDataModel &from, const RowDataModel &to);
    // What a view shows after applying the diff to the old model: kept rows from the old
    // model, inserted and modified ones from the new. Equal to the new model whenever the
    // diff is right (tests hold it to that).
    static RowDataModel applying(const RowDataModel &from, const RowDiff &diff,
                                 const RowDataModel &to);

    friend bool operator==(const RowDataModel &a, const RowDataModel &b)
    {
        return a.m_sections == b.m_sections;
    }

private:
    struct Section
    {
        QString name;
        QList<RowItem> rows;
        friend bool operator==(const Section &, const Section &) = default;
    };
    QList<Section> m_sections;
};

} // namespace pt
