/*
 * Shared test helpers: an event-loop spin, a temporary application home that can sit on its own
 * small tmpfs, and a seeded random image.
 */
#include "Support/TestSupport.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"
#include "Support/DiskFaults.h"

#include <QDir>
#include <QRandomGenerator>

namespace pt::test {

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    // With do-while, spin(0) still processes pending events once.
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

TempHome::TempHome()
{
    AppPaths::setHome(m_dir.path());
    // The bundle root is set only when none is set yet, so a root chosen earlier in the process
    // stays.
    if (Bundle::main().root().isEmpty())
        Bundle::main().setRoot(sourceBundleDir());
}

TempHome::TempHome(qint64 diskBytes) : TempHome()
{
    // The delegating constructor sets the home first, and the tmpfs is then mounted over the
    // still-empty temporary folder.
    m_disk = std::make_unique<SmallDisk>(m_dir.path(), diskBytes);
}

TempHome::~TempHome() = default;

QString TempHome::documents() const
{
    return AppPaths::documents();
}

QString sourceBundleDir()
{
    return QStringLiteral(PT_SOURCE_BUNDLE_DIR);
}

QImage noiseImage(const QSize &size, QImage::Format format, quint32 seed)
{
    QImage image(size, format);
    QRandomGenerator random(seed);
    // Opaque formats get full alpha forced into each pixel; formats with alpha keep random alpha
    // too.
    const quint32 opaque = image.hasAlphaChannel() ? 0 : 0xff000000u;
    for (int y = 0; y < image.height(); ++y) {
        // Each pixel is written as one 32-bit word, so the format must store four bytes per pixel.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = random.generate() | opaque;
    }
    return image;
}

} // namespace pt::test
