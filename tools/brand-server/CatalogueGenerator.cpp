// Writes the demo brand's Essentials catalogue: brand-server-catalogue [FILE] [--classes N].
// Without a file it prints to standard output. The output is the same on every run.
#include "tools/brand-server/EssentialsCatalogue.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <cstdio>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Demo Essentials catalogue generator"));
    parser.addHelpOption();
    // Without --classes the count is 36; the value arrives as text and is checked below.
    const QCommandLineOption classesOption(QStringLiteral("classes"),
                                           QStringLiteral("Number of classes (at least 1)."),
                                           QStringLiteral("N"), QStringLiteral("36"));
    parser.addOption(classesOption);
    parser.addPositionalArgument(QStringLiteral("file"), QStringLiteral("Where to write."));
    parser.process(app);

    bool ok = false;
    const int classes = parser.value(classesOption).toInt(&ok);
    // A non-number or a count below 1, such as "--classes 0", exits with 2 before anything is
    // generated.
    if (!ok || classes < 1) {
        std::fprintf(stderr, "brand-server-catalogue: invalid class count\n");
        return 2;
    }
    const QByteArray json = QJsonDocument(pt::brandserver::EssentialsCatalogue::generate(classes))
                                .toJson(QJsonDocument::Indented);
    const QStringList files = parser.positionalArguments();
    // Without a file argument the JSON goes to stdout; only the first file argument is used.
    if (files.isEmpty()) {
        std::fwrite(json.constData(), 1, size_t(json.size()), stdout);
        return 0;
    }
    QFile file(files.first());
    // Truncate drops the tail of a longer older file; a short write counts as failure and exits
    // with 1.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(json) != json.size()) {
        std::fprintf(stderr, "brand-server-catalogue: cannot write %s\n",
                     qPrintable(files.first()));
        return 1;
    }
    return 0;
}
