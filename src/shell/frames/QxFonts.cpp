/*
 * Maps the Windows face names the screens are designed with to one installed Chinese face, and
 * builds pixel- and point-sized fonts of the mapped face. Four shared interface sizes live in a
 * file-level array: scaleSharedSizes rescales them for the screen's dots per inch and sharedSize
 * reads them. installSubstitutions registers the same mapping with QFont, so widgets that name the
 * Windows faces directly get the mapped face too.
 */
#include "shell/frames/QxFonts.h"

#include <array>

namespace qxfont {
namespace {
const QString kCjkFace = QStringLiteral("Noto Sans CJK SC");
std::array<int, 4> gSizes = {12, 11, 10, 9};
}  // namespace

QString face(const QString& designed)
{
    // The English names match case-insensitively and the Chinese names only exactly; every other
    // name is returned unchanged.
    if (designed == QStringLiteral("宋体") || designed.compare(QStringLiteral("SimSun"), Qt::CaseInsensitive) == 0
        || designed == QStringLiteral("微软雅黑")
        || designed.compare(QStringLiteral("Microsoft YaHei"), Qt::CaseInsensitive) == 0)
        return kCjkFace;
    return designed;
}

QFont pixelFont(const QString& designed, int pixelHeight)
{
    QFont f(face(designed));
    f.setPixelSize(pixelHeight);
    return f;
}

QFont pointFont(const QString& designed, int pointSize)
{
    QFont f(face(designed));
    f.setPointSize(pointSize);
    return f;
}

void scaleSharedSizes(int dpi)
{
    // A zero or negative dpi leaves the sizes as they are, which also avoids dividing by zero.
    if (dpi <= 0) return;
    const std::array<int, 4> base = {12, 11, 10, 9};
    // Each size is recomputed from the fixed base, so repeated calls never compound; adding dpi/2
    // rounds to the nearest size. For example, 12 at 120 dpi gives (1152 + 60) / 120 = 10, and at
    // 96 dpi it stays 12. qMax keeps a very high dpi from producing 0.
    for (size_t i = 0; i < base.size(); ++i) gSizes[i] = qMax(1, (base[i] * 96 + dpi / 2) / dpi);
}

// Out-of-range indexes are clamped, so -1 reads the first size and 7 reads the last.
int sharedSize(int index) { return gSizes[size_t(qBound(0, index, 3))]; }

void installSubstitutions()
{
    for (const char* name : {"宋体", "SimSun", "微软雅黑", "Microsoft YaHei"})
        QFont::insertSubstitution(QString::fromUtf8(name), kCjkFace);
}

}  // namespace qxfont
