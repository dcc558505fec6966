/*
 * Checks SvgPathData::parse, which turns SVG path text into a QPainterPath, and SvgIcon, which
 * reads an SVG document and draws it into an image. Path cases compare the path's control-point
 * rectangle or element count, which pins the geometry of curves and arcs without drawing anything.
 * Render cases draw into a 22x22 point box at scale 2 and probe single pixels of the 44x44 result.
 * Further cases feed malformed text, non-SVG bytes, numbers near or beyond the range of a double
 * and an external entity. They expect an empty, null or finite result and no QPainterPath warning.
 */
#include "Services/Brand/SvgIcon.h"
#include "Services/Brand/SvgPathData.h"

#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTest>
#include <cmath>

namespace {

// Wraps body in an svg root carrying the SVG namespace and the given root attributes. An empty
// rootAttributes leaves only a harmless extra space.
QByteArray svg(const QByteArray &rootAttributes, const QByteArray &body)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" " + rootAttributes + ">" + body + "</svg>";
}

// The tolerance absorbs rounding in values such as 20/3 or in arcs split at quarter turns, which
// are not exact in binary.
bool fuzzyEqual(const QRectF &a, const QRectF &b)
{
    const qreal e = 1e-6;
    return std::abs(a.left() - b.left()) < e && std::abs(a.top() - b.top()) < e &&
           std::abs(a.right() - b.right()) < e && std::abs(a.bottom() - b.bottom()) < e;
}

} // namespace

class TestSvgIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Curves are checked by their control points, which pin down where each command put them
    // (smooth curves reflect the previous control point; arcs split at quarter turns).
    void pathData_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QRectF>("controlPoints");
        // The closing Z adds no new point, so the rectangle spans only the points named by the
        // commands.
        QTest::newRow("absolute lines") << "M0 0 L10 0 L10 10 Z" << QRectF(0, 0, 10, 10);
        // After "m2 2", bare number pairs are relative line-tos: (2,2), (6,2), (6,6), giving x
        // 2..6 and y 2..6.
        QTest::newRow("relative with implicit line-tos") << "m2 2 4 0 0 4z" << QRectF(2, 2, 4, 4);
        // Traced: (1,1), H to (5,1), V to (5,5), h-2 to (3,5), v2 to (3,7), giving x 1..5 and y
        // 1..7, which is (1,1,4,6).
        QTest::newRow("horizontal and vertical") << "M1 1 H5 V5 h-2 v2" << QRectF(1, 1, 4, 6);
        // Numbers split at a second dot or a sign: the points are (0.5,0.5), (10,10) and (-2,-2),
        // spanning -2..10 on both axes.
        QTest::newRow("packed numbers") << "M.5.5L1e1,10-2-2" << QRectF(-2, -2, 12, 12);
        QTest::newRow("cubic") << "M0 0 C0 10 10 10 10 0" << QRectF(0, 0, 10, 10);
        QTest::newRow("relative cubic") << "M10 10 c0 10 10 10 10 0" << QRectF(10, 10, 10, 10);
        // The S command reflects the previous control point (5,10) about (5,0) to (5,-10), so y
        // spans -10..10.
        QTest::newRow("smooth cubic reflects")
            << "M0 0 C0 10 5 10 5 0 S10 -10 10 0" << QRectF(0, -10, 10, 20);
        // With no cubic before it, S uses the current point as its first control point, so nothing
        // is reflected.
        QTest::newRow("smooth cubic alone") << "M0 0 S10 10 10 0" << QRectF(0, 0, 10, 10);
        // Quadratic curves are stored as cubics, whose control points lie 2/3 of the way.
        QTest::newRow("smooth quadratic reflects")
            << "M0 0 Q5 10 10 0 T20 0" << QRectF(0, -20.0 / 3, 20, 40.0 / 3);
        // Sweep flag 1 from (0,5) to (10,5) with radius 5 gives the upper half circle, y 0..5.
        QTest::newRow("arc over the top") << "M0 5 A5 5 0 0 1 10 5" << QRectF(0, 0, 10, 5);
        // "0010" reads as large-arc 0, sweep 0 and then 10, so the half circle goes below, y
        // 5..10.
        QTest::newRow("arc under, packed flags") << "M0 5a5 5 0 0010 0" << QRectF(0, 5, 10, 5);
        // Radius 1 cannot span the 10-unit chord, so it is scaled to 5, half the chord, and the
        // arc bulges to y -5.
        QTest::newRow("arc radius grows to reach")
            << "M0 0 A1 1 0 0 1 10 0" << QRectF(0, -5, 10, 5);
        // z returns to (5,5), so "l-5 0" ends at (0,5), and x spans 0..10.
        QTest::newRow("subpath after close starts at its start")
            << "M5 5 h5 v5 z l-5 0" << QRectF(0, 5, 10, 5);
        // The bad "L x" stops parsing and keeps only (0,0) and (10,0), a rectangle of zero height.
        QTest::newRow("malformed command keeps what came before")
            << "M0 0 L10 0 L x 5 L 20 20" << QRectF(0, 0, 10, 0);
        QTest::newRow("unknown command ends it") << "M0 0 L4 4 X 9 9 L20 20" << QRectF(0, 0, 4, 4);
    }
    void pathData()
    {
        QFETCH(QString, data);
        QFETCH(QRectF, controlPoints);
        // controlPointRect covers curve control points too, unlike boundingRect, which only covers
        // the drawn curve.
        const QRectF actual = SvgPathData::parse(data).controlPointRect();
        QVERIFY2(fuzzyEqual(actual, controlPoints), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                   .arg(actual.x())
                                                                   .arg(actual.y())
                                                                   .arg(actual.width())
                                                                   .arg(actual.height())));
    }

    // Numbers beyond a double, and coordinates beyond what a painter path holds (Qt ignores
    // them with a warning), end the path data like a malformed command; so does an arc whose
    // ellipse cannot be computed in finite numbers. What came before stays.
    void outOfRangeGeometryIsDropped_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("elementsKept");
        // 1e999 overflows a double, so only the move and the first line survive: two elements.
        QTest::newRow("number beyond a double") << "M0 0 L10 10 L1e999 0" << 2;
        QTest::newRow("coordinate beyond a path's range") << "M0 0 L10 10 L1e200 0" << 2;
        // Each step of 9e127 fits, but their sum of 1.8e128 is what gets dropped.
        QTest::newRow("relative step beyond the range") << "M0 0 L9e127 0 l9e127 0" << 2;
        QTest::newRow("horizontal step beyond the range") << "M0 0 L-9e127 0 h-9e127" << 2;
        QTest::newRow("arc to near the largest double")
            << "M0 0 L10 10 A1 1 0 0 1 1.7e308 -1.7e308" << 2;
        QTest::newRow("arc with radii near the largest double")
            << "M0 0 L10 10 A1e308 1e308 0 1 1 -10 10" << 2;
        // M and L give two elements and the cubic three more (its control points are stored as
        // extra elements). S would reflect (-9e127,0) about (9e127,0) to (2.7e128,0), so it is
        // dropped, leaving 5.
        QTest::newRow("smooth reflection beyond the range")
            << "M0 0 L9e127 0 C0 0 -9e127 0 9e127 0 S0 0 1 1" << 5;
    }
    void outOfRangeGeometryIsDropped()
    {
        QFETCH(QString, data);
        // Any QPainterPath warning fails the test, so the parser must reject bad coordinates
        // before Qt would ignore them.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("QPainterPath")));
        const QPainterPath path = SvgPathData::parse(data);
        QTEST(path.elementCount(), "elementsKept");
        // Every kept element must be finite, not just counted.
        for (int i = 0; i < path.elementCount(); ++i) {
            const QPainterPath::Element element = path.elementAt(i);
            QVERIFY(std::isfinite(element.x) && std::isfinite(element.y));
        }
    }

    void emptyOrNumberlessDataIsNoPath()
    {
        // Empty text, a command with no numbers, and numbers with no command each give an empty
        // path.
        QVERIFY(SvgPathData::parse(u"").isEmpty());
        QVERIFY(SvgPathData::parse(u"M").isEmpty());
        QVERIFY(SvgPathData::parse(u"12 34").isEmpty());
    }

    // Drawn into a 22x22 point box at scale 2 (44x44 pixels): pixels given as
    // "x,y=filled" or "x,y=clear".
    void render_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::addColumn<QStringList>("pixels");
        // A 10-unit view box maps to 44 pixels, 4.4 per unit, so x below 22 is the filled left
        // half.
        QTest::newRow("view box, left half")
            << svg("viewBox=\"0 0 10 10\"", "<path d=\"M0 0h5v10H0z\"/>")
            << QStringList{"5,22=filled", "20,2=filled", "24,22=clear", "40,40=clear"};
        // The view box origin (10,10) is subtracted, so the path lands at the same place as in the
        // row above.
        QTest::newRow("view box with an origin")
            << svg("viewBox=\"10 10 10 10\"", "<path d=\"M10 10h5v10h-5z\"/>")
            << QStringList{"5,22=filled", "30,22=clear"};
        // 20x10 fits the width at 2.2 pixels per unit, giving 22 pixel rows centred from 11 to 33;
        // rows 4 and 40 stay clear.
        QTest::newRow("wide picture fits the width, centred")
            << svg("width=\"20px\" height=\"10\"", "<path d=\"M0 0H20V10H0z\"/>")
            << QStringList{"22,4=clear", "22,22=filled", "2,14=filled", "22,40=clear"};
        QTest::newRow("paths inside groups")
            << svg("viewBox=\"0 0 10 10\"", "<g><g><path d=\"M5 0h5v10h-5z\"/></g></g>")
            << QStringList{"5,22=clear", "38,22=filled"};
        QTest::newRow("even-odd leaves the hole")
            << svg("viewBox=\"0 0 10 10\"",
                   "<path fill-rule=\"evenodd\" d=\"M0 0h10v10H0z M3 3h4v4H3z\"/>")
            << QStringList{"2,2=filled", "22,22=clear"};
        QTest::newRow("non-zero fills it")
            << svg("viewBox=\"0 0 10 10\"", "<path d=\"M0 0h10v10H0z M3 3h4v4H3z\"/>")
            << QStringList{"2,2=filled", "22,22=filled"};
        // With no view box or size, the path's own bounds (100..110) fill the whole box, so
        // opposite corners are both filled.
        QTest::newRow("no size: the paths' bounds") << svg("", "<path d=\"M100 100h10v10h-10z\"/>")
                                                    << QStringList{"1,1=filled", "42,42=filled"};
    }
    void render()
    {
        QFETCH(QByteArray, picture);
        QFETCH(QStringList, pixels);
        const QColor color(0xe8, 0x54, 0x2a);
        // Arguments are the SVG bytes, the box in points, the scale and the fill colour.
        const QImage image = SvgIcon::render(picture, QSizeF(22, 22), 2, color);
        QCOMPARE(image.size(), QSize(44, 44));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        for (const QString &pixel : pixels) {
            const QStringList parts = pixel.split(QLatin1Char('='));
            const QStringList xy = parts[0].split(QLatin1Char(','));
            const QColor actual = image.pixelColor(xy[0].toInt(), xy[1].toInt());
            // Filled pixels must equal the colour exactly, so the probed pixels sit away from
            // edges where antialiasing would blend.
            if (parts[1] == QLatin1String("filled"))
                QVERIFY2(actual == color, qPrintable(pixel));
            else
                QVERIFY2(actual.alpha() == 0, qPrintable(pixel));
        }
    }

    void notAPictureRendersNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not xml") << QByteArray("M0 0 L10 10");
        QTest::newRow("another root") << QByteArray("<html><path d=\"M0 0h1v1z\"/></html>");
        QTest::newRow("cut short") << QByteArray("<svg viewBox=\"0 0 1 1\"><path d=\"M0 0h1v1z\"");
        // Not well-formed after its paths: still no picture, not the paths read so far.
        QTest::newRow("tags that do not match")
            << QByteArray("<svg viewBox=\"0 0 1 1\"><g><path d=\"M0 0h1v1z\"/></svg>");
    }

    // The back indicator comes from the bundle: a hostile picture draws what it can, or
    // nothing, and never scales by something that is not a number.
    void hostilePicturesDrawNothingOutOfRange_data()
    {
        QTest::addColumn<QByteArray>("picture");
        QTest::newRow("view box beyond a double")
            << svg("viewBox=\"0 0 1e999 1e999\"", "<path d=\"M0 0h1v1z\"/>");
        QTest::newRow("tiny view box")
            << svg("viewBox=\"0 0 1e-320 1e-320\"", "<path d=\"M0 0h1v1z\"/>");
        QTest::newRow("arc near the largest double")
            << svg("", "<path d=\"M0 0 A1 1 0 0 1 1.7e308 -1.7e308\"/>");
        QTest::newRow("bounds beyond a double")
            << svg("", "<path d=\"M-1.7e308 -1.7e308 L1.7e308 1.7e308 L0 1z\"/>");
    }
    // Only the size is checked: an image must come back without failing or hanging, whatever it
    // draws.
    void hostilePicturesDrawNothingOutOfRange()
    {
        QFETCH(QByteArray, picture);
        const QImage image = SvgIcon::render(picture, QSizeF(22, 22), 2, Qt::red);
        QCOMPARE(image.size(), QSize(44, 44));
    }
    void notAPictureRendersNothing()
    {
        QFETCH(QByteArray, bytes);
        // Unlike the out-of-range cases, these inputs must give a null image, not an empty 44x44
        // one.
        QVERIFY(SvgIcon::render(bytes, QSizeF(22, 22), 2, Qt::red).isNull());
    }

    void externalEntitiesAreNotLoaded()
    {
        QTemporaryFile secret;
        QVERIFY(secret.open());
        // The file holds valid path data, so a filled path would show that the entity was
        // expanded.
        secret.write("M0 0h10v10H0z");
        secret.close();
        const QByteArray picture =
            "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY d SYSTEM \"file://" +
            secret.fileName().toUtf8() + "\">]><svg viewBox=\"0 0 10 10\"><path d=\"&d;\"/></svg>";
        const auto read = SvgIcon::read(picture);
        // Either outcome passes: read may reject the document, or accept it but hold no paths from
        // the entity.
        if (read)
            QVERIFY(read->paths.isEmpty());
    }
};

QTEST_MAIN(TestSvgIcon)
#include "tst_svgicon.moc"
