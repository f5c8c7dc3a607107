// The interface fonts. The Windows face names the screens are designed with
// ("宋体"/"SimSun", "微软雅黑"/"Microsoft YaHei") are mapped here, in one
// place, to a Chinese face present on this system.
#pragma once

#include <QFont>
#include <QString>

namespace qxfont {

// The installed face used for a designed face name.
QString face(const QString& designed);
// A font of that face with a pixel height.
QFont pixelFont(const QString& designed, int pixelHeight);
// A font of that face with a point size.
QFont pointFont(const QString& designed, int pointSize);

// The four shared interface sizes (12, 11, 10, 9 points), rescaled once at
// start to the screen's pixels per inch: MulDiv(size, 96, dpi).
void scaleSharedSizes(int dpi);
int sharedSize(int index);   // 0..3

// Registers the substitutions with QFont, so that widgets naming the Windows
// faces also get the mapped face.
void installSubstitutions();

}  // namespace qxfont
