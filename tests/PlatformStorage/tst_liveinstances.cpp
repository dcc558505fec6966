#include "Platform/Storage/LiveInstances.h"

#include <QRandomGenerator>
#include <QTest>
#include <map>

using namespace pt;

namespace {

// Keys of one table, as a map that never loses an entry would hold them.
using Model = std::map<QString, std::weak_ptr<Record>>;

void compare(const LiveInstances &live, const Model &model, int keys)
{
    for (int k = 0; k < keys; ++k) {
        const QString key = QString::number(k);
        const auto it = model.find(key);
        const RecordPtr expected = it == model.end() ? nullptr : it->second.lock();
        QCOMPARE(live.find(key), expected);
    }
}

} // namespace

class TestLiveInstances : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Puts, removals and sweeps in any order leave every key findable: removals close the gaps
    // they leave in the probe sequences, growth and sweeps rebuild them. Few slots for many
    // keys, so that sequences meet and wrap around the end.
    void everyKeyStaysFindable_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("reserved");
        QTest::newRow("a few keys, grown step by step") << 24 << 0;
        QTest::newRow("many keys, grown step by step") << 600 << 0;
        QTest::newRow("many keys, reserved") << 600 << 600;
    }

    void everyKeyStaysFindable()
    {
        QFETCH(int, keys);
        QFETCH(int, reserved);

        QRandomGenerator random(20261215);
        LiveInstances live;
        live.reserve(reserved);
        Model model;
        std::vector<RecordPtr> held; // records someone still holds
        for (int step = 0; step < 20 * keys; ++step) {
            const QString key = QString::number(random.bounded(keys));
            const int operation = random.bounded(10);
            if (operation < 6) {
                auto record = std::make_shared<Record>();
                if (random.bounded(4) != 0)
                    held.push_back(record);
                live.put(key, record);
                model[key] = record;
            } else if (operation < 9) {
                // Only the record named, or a released one, leaves.
                const auto it = model.find(key);
                const RecordPtr named = it == model.end() ? nullptr : it->second.lock();
                const bool other = named && random.bounded(2) == 0;
                live.removeIf(key, other ? nullptr : named.get());
                if (it != model.end() && !other)
                    model.erase(it);
            } else {
                if (!held.empty() && random.bounded(2) == 0)
                    held.erase(held.begin() + random.bounded(qsizetype(held.size())));
                live.sweep();
                std::erase_if(model, [](const auto &entry) { return entry.second.expired(); });
                QCOMPARE(live.size(), qsizetype(model.size()));
            }
            if (QTest::currentTestFailed())
                return;
        }
        compare(live, model, keys);
    }

    void aPutReplacesTheKeysInstance()
    {
        LiveInstances live;
        const auto first = std::make_shared<Record>();
        const auto second = std::make_shared<Record>();
        live.put(QStringLiteral("k"), first);
        live.put(QStringLiteral("k"), second);
        QCOMPARE(live.size(), 1);
        QCOMPARE(live.find(QStringLiteral("k")), RecordPtr(second));
        live.removeIf(QStringLiteral("k"), first.get()); // no longer the key's instance
        QCOMPARE(live.find(QStringLiteral("k")), RecordPtr(second));
        live.removeIf(QStringLiteral("k"), second.get());
        QCOMPARE(live.find(QStringLiteral("k")), RecordPtr());
        QCOMPARE(live.size(), 0);
    }
};

QTEST_GUILESS_MAIN(TestLiveInstances)
#include "tst_liveinstances.moc"
