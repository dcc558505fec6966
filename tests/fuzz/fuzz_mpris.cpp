// What another program on the session bus sends the published player: Seek offsets,
// SetPosition track ids and positions, OpenUri texts, property writes and the transport
// commands, against a player whose track has any length (or none known yet) and any position.
// The player is asked only for positions inside the track (or anywhere from 0 on while the
// length is unknown), the published position stays within 0..length, the engine's seek target
// stays within the track, and no arithmetic overflows (the sanitizer build reports that).

#include "FuzzSupport.h"
#include "Platform/Media/MediaTime.h"
#include "Platform/Media/MprisAdaptors.h"
#include "Platform/Media/MprisService.h"

#include <QCoreApplication>
#include <QDBusObjectPath>
#include <QMetaProperty>
#include <cmath>
#include <fuzzer/FuzzedDataProvider.h>
#include <limits>

namespace {

// The player on the other side of the remote-control events, as far as positions go.
struct Player
{
    pt::PlayerQueueState queue;
    double position = 0;
    pt::AudioEngineState state = pt::AudioEngineState::Playing;

    double length() const
    {
        const double length = queue.currentItem ? queue.currentItem->playbackDurationSeconds : 0;
        return length > 0 && std::isfinite(length) ? length : 0;
    }

    void take(const pt::RemoteControlEvent &event)
    {
        if (event.command != pt::RemoteCommand::ChangePlaybackPosition)
            return;
        const double seconds = event.positionSeconds;
        PT_FUZZ_CHECK(std::isfinite(seconds) && seconds >= 0);
        // Microseconds on the way: the target may round past the length by a last digit.
        if (length() > 0)
            PT_FUZZ_CHECK(seconds <= length() * (1 + 1e-15) + 1e-6);
        position = seconds;
    }
};

Player player;

// Any double, the awkward ones often.
double anyDouble(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
        return std::nan("");
    case 1:
        return std::numeric_limits<double>::infinity();
    case 2:
        return -std::numeric_limits<double>::infinity();
    case 3:
        return std::numeric_limits<double>::max();
    default:
        return input.ConsumeFloatingPoint<double>();
    }
}

pt::MprisService &service()
{
    static pt::MprisService *const published = [] {
        auto *mpris =
            new pt::MprisService([](const pt::RemoteControlEvent &event) { player.take(event); });
        mpris->setQueueSource([] { return player.queue; });
        mpris->setPositionSource([] { return player.position; });
        return mpris;
    }();
    return *published;
}

void setPlayer(FuzzedDataProvider &input)
{
    player.queue = {};
    if (input.ConsumeBool()) {
        pt::NowPlayingInfo item;
        item.title = QString::fromStdString(input.ConsumeRandomLengthString(32));
        item.albumTrackNumber = input.ConsumeIntegral<quint64>();
        item.playbackDurationSeconds = anyDouble(input);
        item.elapsedPlaybackTimeSeconds = anyDouble(input);
        player.queue.currentItem = item;
    }
    player.queue.hasPrevious = input.ConsumeBool();
    player.queue.hasNext = input.ConsumeBool();
    player.position = anyDouble(input);
    player.state = pt::AudioEngineState(input.ConsumeIntegralInRange(0, 3));
    service().setPlaybackState(player.state);
    service().queueChanged();
}

QVariant anyValue(FuzzedDataProvider &input)
{
    switch (input.ConsumeIntegralInRange(0, 4)) {
    case 0:
        return anyDouble(input);
    case 1:
        return qlonglong(input.ConsumeIntegral<qint64>());
    case 2:
        return input.ConsumeBool();
    case 3:
        return QString::fromStdString(input.ConsumeRandomLengthString(64));
    default:
        return QVariant();
    }
}

// A write to any property of either interface, as Properties.Set would make it.
void writeProperty(FuzzedDataProvider &input, QObject *adaptor)
{
    const QMetaObject *meta = adaptor->metaObject();
    const int index = input.ConsumeIntegralInRange(meta->propertyOffset(),
                                                   std::max(meta->propertyCount() - 1, 0));
    meta->property(index).write(adaptor, anyValue(input));
}

// What the desktop reads back.
void checkProperties(QObject *playerAdaptor)
{
    const QMetaObject *meta = playerAdaptor->metaObject();
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        meta->property(i).read(playerAdaptor); // every getter runs
    const qlonglong position = service().positionMicroseconds();
    PT_FUZZ_CHECK(position >= 0);
    const QVariantMap metadata = service().metadata();
    if (metadata.contains(QStringLiteral("mpris:length"))) {
        const qlonglong length = metadata.value(QStringLiteral("mpris:length")).toLongLong();
        PT_FUZZ_CHECK(length > 0 && position <= length);
    }
    PT_FUZZ_CHECK(playerAdaptor->property("Rate").toDouble() == 1.0);
    PT_FUZZ_CHECK(service().canSeek() <= service().canPlay());
}

// The engine's side of a seek that arrives: where it lands in a track of that length.
void checkEngineTarget(double seconds, double length)
{
    const double target = pt::MediaTime::seekTarget(seconds, length);
    if (std::isnan(target))
        return;
    const qint64 nanoseconds = pt::MediaTime::ticksFromSeconds(target, 1e9);
    PT_FUZZ_CHECK(nanoseconds >= 0);
    if (length > 0 && std::isfinite(length))
        PT_FUZZ_CHECK(nanoseconds <= pt::MediaTime::ticksFromSeconds(length, 1e9));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    new QCoreApplication(*argc, *argv); // lives for the run
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    pt::MprisService &mpris = service();
    auto *playerAdaptor = mpris.findChild<pt::MprisPlayerAdaptor *>();
    auto *rootAdaptor = mpris.findChild<pt::MprisRootAdaptor *>();
    PT_FUZZ_CHECK(playerAdaptor && rootAdaptor);
    setPlayer(input);
    while (input.remaining_bytes() > 0) {
        switch (input.ConsumeIntegralInRange(0, 8)) {
        case 0:
            playerAdaptor->Seek(input.ConsumeIntegral<qint64>());
            break;
        case 1: {
            const QString track = input.ConsumeBool()
                                      ? mpris.currentTrackId()
                                      : QString::fromStdString(input.ConsumeRandomLengthString(64));
            playerAdaptor->SetPosition(QDBusObjectPath(track), input.ConsumeIntegral<qint64>());
            break;
        }
        case 2:
            playerAdaptor->OpenUri(QString::fromStdString(input.ConsumeRandomLengthString(256)));
            break;
        case 3:
            writeProperty(input, input.ConsumeBool() ? static_cast<QObject *>(playerAdaptor)
                                                     : static_cast<QObject *>(rootAdaptor));
            break;
        case 4:
            setPlayer(input);
            break;
        case 5:
            playerAdaptor->Next();
            playerAdaptor->Previous();
            break;
        case 6:
            playerAdaptor->PlayPause();
            playerAdaptor->Play();
            playerAdaptor->Pause();
            playerAdaptor->Stop();
            break;
        case 7:
            player.position = anyDouble(input);
            break;
        default: {
            const double seconds = anyDouble(input);
            checkEngineTarget(seconds, anyDouble(input));
            break;
        }
        }
        checkProperties(playerAdaptor);
    }
    return 0;
}
