#pragma once

#include <QString>
#include <QStringList>
#include <gst/gst.h>

namespace pt::test {

// Whether GStreamer has every named element (an encoder, a muxer).
inline bool hasElements(const QStringList &names)
{
    gst_init(nullptr, nullptr);
    for (const QString &name : names) {
        GstElementFactory *factory = gst_element_factory_find(name.toUtf8().constData());
        if (!factory)
            return false;
        gst_object_unref(factory);
    }
    return true;
}

// Runs a gst-launch description (ending in a filesink) to its end; false on an error or when
// it has not finished within 20 s.
inline bool runPipeline(const QString &description)
{
    gst_init(nullptr, nullptr);
    GError *error = nullptr;
    GstElement *pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!pipeline || error) {
        g_clear_error(&error);
        if (pipeline)
            gst_object_unref(pipeline);
        return false;
    }
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus *bus = gst_element_get_bus(pipeline);
    GstMessage *message = gst_bus_timed_pop_filtered(
        bus, 20 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const bool done = message && GST_MESSAGE_TYPE(message) == GST_MESSAGE_EOS;
    if (message)
        gst_message_unref(message);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return done;
}

// `seconds` of a 440 Hz tone at 44.1 kHz, as GStreamer's audio test source makes it, ahead of
// an encoder's description (buffers of 1024 samples).
inline QString toneSource(double seconds)
{
    return QStringLiteral("audiotestsrc num-buffers=%1 samplesperbuffer=1024 ! "
                          "audio/x-raw,rate=44100,channels=2 ! audioconvert ! audioresample")
        .arg(int(seconds * 44100 / 1024) + 1);
}

} // namespace pt::test
