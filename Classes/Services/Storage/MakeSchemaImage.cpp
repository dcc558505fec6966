// A build step: makes a new database with the schema statements, as a first start without an
// image would, and writes the file compressed into a C++ source (SchemaImage's data).
//   pt_make_schema_image <output.cpp>

#include "Platform/Core/Error.h"
#include "Services/Storage/StorageService.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    // The exit status is 2 for wrong usage, 1 for any failure below, and 0 once the source is
    // written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: pt_make_schema_image <output.cpp>\n");
        return 2;
    }
    // The database is made in a fresh temporary folder, which QTemporaryDir removes with its
    // contents when main returns.
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "pt_make_schema_image: no temporary folder\n");
        return 1;
    }
    const QString path = folder.filePath(QStringLiteral("schema.sqlite3"));
    pt::Error error;
    if (!StorageService::createByStatements(path, &error)) {
        std::fprintf(stderr, "pt_make_schema_image: %s\n", qPrintable(error.message));
        return 1;
    }
    QFile database(path);
    if (!database.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "pt_make_schema_image: cannot read %s\n", qPrintable(path));
        return 1;
    }
    const QByteArray bytes = database.readAll();
    // Level 9 is zlib's strongest. qCompress puts the uncompressed length in front of the data,
    // and qUncompress in SchemaImage reads it from there.
    const QByteArray compressed = qCompress(bytes, 9);

    // The names are declared extern before they are defined. This gives the const objects external
    // linkage, which const objects at namespace scope otherwise lack in C++, so SchemaImage.cpp
    // can link to them.
    QByteArray source = "// Made by pt_make_schema_image at build time.\n"
                        "#include <QtGlobal>\n#include <cstddef>\n\n"
                        "namespace SchemaImage::data {\n"
                        "extern const unsigned char compressed[];\n"
                        "extern const std::size_t compressedSize;\n"
                        "extern const qint64 size;\n"
                        "const unsigned char compressed[] = {";
    for (qsizetype i = 0; i < compressed.size(); ++i) {
        // Each line holds sixteen byte values; for example, index 16 starts a new line. Every
        // value is followed by a comma, which C++ accepts after the last element.
        source += (i % 16 == 0) ? "\n    " : " ";
        source += QByteArray::number(uchar(compressed.at(i))) + ',';
    }
    // compressedSize counts the array's bytes. size is the database file's own length, which
    // NewDatabaseFile compares with an existing file before it ever decompresses.
    source += "\n};\nconst std::size_t compressedSize = " + QByteArray::number(compressed.size()) +
              ";\nconst qint64 size = " + QByteArray::number(bytes.size()) +
              ";\n} // namespace SchemaImage::data\n";
    // QSaveFile writes to a temporary file and renames it only on commit, so a failed run leaves
    // any earlier output as it was. A short write also counts as failure.
    QSaveFile output(QString::fromLocal8Bit(argv[1]));
    if (!output.open(QIODevice::WriteOnly) || output.write(source) != source.size() ||
        !output.commit()) {
        std::fprintf(stderr, "pt_make_schema_image: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
