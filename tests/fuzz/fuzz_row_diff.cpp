// Row diffs between two lists of rows: applying the diff to the old list gives the new one, and
// every old row is deleted, goes with its section or lands somewhere exactly once.
//
// Each input byte is one row: which list it belongs to, its section, its identifier and its
// data, all from small sets so that repeats, moves and identifiers that look like the keys of
// repeated ones come up often.

#include "FuzzSupport.h"
#include "Platform/UI/RowDataModel.h"

#include <QSet>

namespace {

const QString kIdentifiers[] = {
    QStringLiteral("a"),   QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("a\u001f1"),
    QStringLiteral("a#1"), QStringLiteral(""),  QStringLiteral("1"), QStringLiteral("a\u001f2"),
};
const QString kSections[] = {QString(), QStringLiteral("x"), QStringLiteral("y"),
                             QStringLiteral("z")};

pt::RowItem rowFor(uint8_t byte)
{
    return pt::RowItem{kIdentifiers[(byte >> 1) & 7], kSections[(byte >> 4) & 3],
                       QStringLiteral("Cell"), QVariant(int(byte >> 6))};
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    QList<pt::RowItem> before, after;
    for (size_t i = 0; i < size; ++i)
        (data[i] & 1 ? after : before).append(rowFor(data[i]));
    const pt::RowDataModel from(before), to(after);
    const pt::RowDiff diff = pt::RowDataModel::diff(from, to);

    PT_FUZZ_CHECK(pt::RowDataModel::applying(from, diff, to) == to);
    PT_FUZZ_CHECK(diff.hasChanges() || from == to);

    QSet<pt::IndexPath> accounted;
    auto account = [&](const pt::IndexPath &path) {
        PT_FUZZ_CHECK(path.section >= 0 && path.section < from.sectionCount());
        PT_FUZZ_CHECK(path.row >= 0 && path.row < from.rowCount(path.section));
        PT_FUZZ_CHECK(!accounted.contains(path));
        accounted.insert(path);
    };
    for (int section : diff.deletedSections) {
        for (int row = 0; row < from.rowCount(section); ++row)
            account({section, row});
    }
    for (const pt::IndexPath &path : diff.deletedRows)
        account(path);
    QSet<pt::IndexPath> moved;
    for (const pt::RowChange &change : diff.movedRows) {
        account(change.from);
        moved.insert(change.from);
    }
    for (const pt::RowChange &change : diff.unchangedRows)
        account(change.from);
    for (const pt::RowChange &change : diff.modifiedRows) {
        if (!moved.contains(change.from))
            account(change.from);
    }
    PT_FUZZ_CHECK(accounted.size() == from.totalRowCount());
    return 0;
}
