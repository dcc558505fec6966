#include "Support/TestSupport.h"

#include "Platform/Core/AppPaths.h"
#include "Platform/Core/Bundle.h"

#include <QDir>

namespace pt::test {

void spin(int ms)
{
    QDeadlineTimer deadline(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (!deadline.hasExpired());
}

TempHome::TempHome()
{
    AppPaths::setHome(m_dir.path());
    if (Bundle::main().root().isEmpty())
        Bundle::main().setRoot(sourceBundleDir());
}

QString TempHome::documents() const
{
    return AppPaths::documents();
}

QString sourceBundleDir()
{
    return QStringLiteral(PT_SOURCE_BUNDLE_DIR);
}

} // namespace pt::test
