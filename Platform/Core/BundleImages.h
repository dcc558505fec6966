#pragma once

#include <QHash>
#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <mutex>

namespace pt {

// The bundle's images (placeholders, pictures), decoded once per file and size and shared by
// everyone who shows them: a thousand tiles showing one placeholder hold one copy of its pixels
// (QImage's implicit sharing), and no cell or appearance reads the file again. Any thread; the
// images are QImages, never QPixmaps, so rows built off the main thread take them too.
//
// Entries are kept for the process: there are a handful of bundle images, each small, and
// dropping one would only make every holder's copy a separate decode.
class BundleImages
{
public:
    static BundleImages &shared();

    // The bundle image "name.type", decoded at its own size, or, when maxPixelSize is valid
    // and the image is larger, decoded straight to fit inside it (aspect kept, never enlarged).
    // A "@2x" file carries its scale as the device pixel ratio. A null image when the bundle
    // has no such file or it is not an image; that answer is kept too.
    QImage image(const QString &name, const QString &type, const QSize &maxPixelSize = {});

    // Test hook: how many times a file has been read and decoded.
    quint64 decodeCount() const { return m_decodes.load(); }

private:
    BundleImages() = default;

    static QImage decode(const QString &path, const QSize &maxPixelSize);

    // Guards m_images; any thread (cell builders on workers, screens on the main thread). The
    // decode runs under it, so that two threads asking for one image at once decode it once.
    std::mutex m_mutex;
    // Keyed by the file's full path and the size asked for: a bundle moved by setRoot (tests)
    // gets fresh entries.
    QHash<QString, QImage> m_images;
    std::atomic<quint64> m_decodes{0}; // any thread
};

} // namespace pt
