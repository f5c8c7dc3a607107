// Paths named by a release list or an archive: relative paths of plain
// components, resolved inside one folder.
#pragma once

#include <QString>

namespace velup {

constexpr int kMaxPathChars = 1024;
constexpr int kMaxComponentBytes = 255;

// True for a relative path of plain components separated by "/": not empty,
// no leading "/", no empty, "." or ".." component, no backslash, no ":"
// (drive letters), no control character or NUL, at most kMaxPathChars
// characters and kMaxComponentBytes UTF-8 bytes per component.
bool isPlainRelativePath(const QString& path, QString* why = nullptr);

// The absolute path of `rel` inside `root`, or empty when `rel` is not a
// plain relative path or an existing component of it (the file itself
// included) is a symbolic link, or an existing component other than the last
// is not a folder. `root` itself must exist.
QString resolveInside(const QString& root, const QString& rel, QString* why = nullptr);

}   // namespace velup
