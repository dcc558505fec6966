// Draws the pictures and video clips that the demo fixtures name under "{{base}}/media/":
//   build/bin/brand-server-media tools/brand-server/media
// The committed copies live in tools/brand-server/media; run it again after changing the
// catalogue's media. Videos are WebM (VP8), which GStreamer's good plugins decode, so the video
// player plays them on a stock desktop without extra codecs. Flat drawings keep every file
// at a few kilobytes. Pictures come out the same on every run; clips differ only in the track
// id that the muxer draws at random.
#include "tools/resources/BrandDrawing.h"

#include <QDir>
#include <QFile>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <gst/gst.h>
#include <memory>

namespace {

using branddrawing::kPrimary;
using branddrawing::kSecondary;
constexpr int kClipWidth = 320;
constexpr int kClipHeight = 180;
constexpr int kFramesPerSecond = 15;

struct Clip
{
    QString name; // below the media folder
    QString title;
    QString subtitle;
    QColor background;
    int seconds = 4;
};

// The catalogue names routine-1 to routine-6 (a class has three to six routines), one clip
// for class guides, one for routine guides, and the programs' unlock clip.
QList<Clip> clips()
{
    QList<Clip> list;
    for (int round = 1; round <= 6; ++round) {
        list.append({QStringLiteral("videos/routine-%1.webm").arg(round),
                     QStringLiteral("Round %1").arg(round), QStringLiteral("Routine video"),
                     QColor::fromHsv((15 + 40 * (round - 1)) % 360, 190, 200)});
    }
    list.append({QStringLiteral("videos/guide-class.webm"), QStringLiteral("Class guide"),
                 QStringLiteral("How the class works"), kSecondary});
    list.append({QStringLiteral("videos/guide-routine.webm"), QStringLiteral("Round guide"),
                 QStringLiteral("Form and pace"), QColor(0x3a, 0x6e, 0x8f)});
    list.append({QStringLiteral("videos/unlock.webm"), QStringLiteral("Pulsetide Essentials"),
                 QStringLiteral("Become a member"), kPrimary, 5});
    return list;
}

QFont font(int pixelSize, bool bold)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// An antialiased drawing on a plain background.
template <typename Draw>
QImage drawing(int width, int height, const QColor &background, const Draw &draw)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(background);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    draw(painter);
    painter.end();
    return image;
}

// The title, the subtitle, the elapsed time and a bar that fills as the clip plays, so that a
// person sees which clip runs and that it moves.
QImage clipFrame(const Clip &clip, int frame)
{
    return drawing(kClipWidth, kClipHeight, clip.background, [&](QPainter &painter) {
        painter.setPen(Qt::white);
        painter.setFont(font(26, true));
        painter.drawText(QRectF(0, 40, kClipWidth, 40), Qt::AlignCenter, clip.title);
        painter.setFont(font(14, false));
        painter.drawText(QRectF(0, 82, kClipWidth, 24), Qt::AlignCenter, clip.subtitle);
        painter.setFont(font(12, true));
        painter.drawText(
            QRectF(12, 136, 80, 20), Qt::AlignLeft | Qt::AlignVCenter,
            QStringLiteral("0:%1").arg(frame / kFramesPerSecond, 2, 10, QLatin1Char('0')));

        const QRectF track(12, 160, kClipWidth - 24, 6);
        painter.fillRect(track, clip.background.darker(140));
        QRectF done = track;
        done.setWidth(track.width() * (frame + 1) / (clip.seconds * kFramesPerSecond));
        painter.fillRect(done, Qt::white);
    });
}

// Unlock artwork carries no text (the screen's heading says it) and keeps its middle clear for
// the round play button laid over it.
QImage pulsePicture(int width, int height, const QColor &background)
{
    return drawing(width, height, background, [&](QPainter &painter) {
        painter.setPen(QPen(Qt::white, height / 40.0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(branddrawing::pulsePath(
            QRectF(width * 0.1, height * 0.68, width * 0.8, height * 0.22)));
    });
}

// Four rings in a row: the stations of a circuit.
QImage circuitPicture(int width, int height, const QColor &background)
{
    return drawing(width, height, background, [&](QPainter &painter) {
        painter.setPen(QPen(Qt::white, height / 40.0));
        const qreal radius = height * 0.12;
        for (int station = 0; station < 4; ++station)
            painter.drawEllipse(QPointF(width * (0.2 + 0.2 * station), height / 2.0), radius,
                                radius);
    });
}

QImage profilePicture(int side, const QString &initials)
{
    return drawing(side, side, QColor(0xee, 0xee, 0xee), [&](QPainter &painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(kPrimary);
        painter.drawEllipse(QRectF(side * 0.1, side * 0.1, side * 0.8, side * 0.8));
        painter.setPen(Qt::white);
        painter.setFont(font(side / 3, true));
        painter.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, initials);
    });
}

struct GstObjectDeleter
{
    void operator()(gpointer object) const { gst_object_unref(object); }
};
using GstElementPtr = std::unique_ptr<GstElement, GstObjectDeleter>;
using GstBusPtr = std::unique_ptr<GstBus, GstObjectDeleter>;

struct GstMessageDeleter
{
    void operator()(GstMessage *message) const { gst_message_unref(message); }
};

// Pushes the drawn frames through a VP8 encoder into a WebM file; an error message on failure.
QString encodeClip(const Clip &clip, const QString &path)
{
    const QString description =
        QStringLiteral("appsrc name=source format=time block=true "
                       "caps=video/x-raw,format=BGRx,width=%1,height=%2,framerate=%3/1 "
                       "! videoconvert ! vp8enc deadline=0 threads=1 end-usage=cq cq-level=24 "
                       "target-bitrate=150000 keyframe-max-dist=%4 "
                       "! webmmux name=mux ! filesink name=sink")
            .arg(kClipWidth)
            .arg(kClipHeight)
            .arg(kFramesPerSecond)
            .arg(2 * kFramesPerSecond); // a key frame every two seconds
    GError *error = nullptr;
    GstElementPtr pipeline(gst_parse_launch(description.toUtf8().constData(), &error));
    if (error) {
        const QString message = QString::fromUtf8(error->message);
        g_error_free(error);
        return message;
    }
    GstElementPtr source(gst_bin_get_by_name(GST_BIN(pipeline.get()), "source"));
    GstElementPtr mux(gst_bin_get_by_name(GST_BIN(pipeline.get()), "mux"));
    GstElementPtr sink(gst_bin_get_by_name(GST_BIN(pipeline.get()), "sink"));
    g_object_set(sink.get(), "location", QFile::encodeName(path).constData(), nullptr);
    GDateTime *created = g_date_time_new_utc(2024, 1, 1, 0, 0, 0);
    g_object_set(mux.get(), "creation-time", created, nullptr);
    g_date_time_unref(created);

    if (gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return QStringLiteral("the encoding pipeline does not start");
    const int frameCount = clip.seconds * kFramesPerSecond;
    for (int frame = 0; frame < frameCount; ++frame) {
        const QImage image = clipFrame(clip, frame);
        GstBuffer *buffer = gst_buffer_new_allocate(nullptr, gsize(image.sizeInBytes()), nullptr);
        gst_buffer_fill(buffer, 0, image.constBits(), gsize(image.sizeInBytes()));
        GST_BUFFER_PTS(buffer) =
            gst_util_uint64_scale(guint64(frame), GST_SECOND, kFramesPerSecond);
        GST_BUFFER_DURATION(buffer) = gst_util_uint64_scale(1, GST_SECOND, kFramesPerSecond);
        GstFlowReturn flow = GST_FLOW_OK;
        g_signal_emit_by_name(source.get(), "push-buffer", buffer, &flow);
        gst_buffer_unref(buffer);
        if (flow != GST_FLOW_OK)
            break; // the bus says why
    }
    GstFlowReturn flow = GST_FLOW_OK;
    g_signal_emit_by_name(source.get(), "end-of-stream", &flow);

    GstBusPtr bus(gst_element_get_bus(pipeline.get()));
    const std::unique_ptr<GstMessage, GstMessageDeleter> message(gst_bus_timed_pop_filtered(
        bus.get(), GST_CLOCK_TIME_NONE, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)));
    QString failure;
    if (GST_MESSAGE_TYPE(message.get()) == GST_MESSAGE_ERROR) {
        GError *cause = nullptr;
        gst_message_parse_error(message.get(), &cause, nullptr);
        failure = QString::fromUtf8(cause->message);
        g_error_free(cause);
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return failure;
}

bool report(const QString &path, const QString &failure)
{
    if (!failure.isEmpty()) {
        QTextStream(stderr) << "could not write " << path << ": " << failure << '\n';
        return false;
    }
    QTextStream(stdout) << path << '\n';
    return true;
}

bool savePicture(const QImage &image, const QDir &dir, const QString &name)
{
    const QString path = dir.filePath(name);
    return report(path, image.save(path, "PNG") ? QString() : QStringLiteral("PNG encoder"));
}

} // namespace

int main(int argc, char **argv)
{
    // Drawing text needs a platform plugin, not a display.
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    gst_init(&argc, &argv);
    if (argc != 2) {
        QTextStream(stderr) << "usage: brand-server-media MEDIA_DIR\n";
        return 2;
    }
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    if (!dir.mkpath(QStringLiteral("videos")))
        return 1;

    bool ok = true;
    ok &=
        savePicture(profilePicture(216, QStringLiteral("DM")), dir, QStringLiteral("profile.png"));
    ok &= savePicture(profilePicture(216, QStringLiteral("LM")), dir,
                      QStringLiteral("profile-lapsed.png"));
    // Darker than the brand colour, which tints the back button drawn over the artwork.
    ok &= savePicture(pulsePicture(640, 360, kPrimary.darker(300)), dir,
                      QStringLiteral("unlock.png"));
    ok &= savePicture(circuitPicture(640, 360, kSecondary), dir,
                      QStringLiteral("unlock-circuits.png"));
    for (const Clip &clip : clips()) {
        const QString path = dir.filePath(clip.name);
        ok &= report(path, encodeClip(clip, path));
    }
    return ok ? 0 : 1;
}
