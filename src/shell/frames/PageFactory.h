// Which frame serves a page type. The page kinds register their frames here;
// a page type with no registered frame opens as an empty page that shows its
// caption.
#pragma once

#include "shell/frames/QxBaseFrame.h"

#include <functional>

using TFrameCreator = std::function<TQxBaseFrame*(QWidget* owner)>;

namespace pagefactory {

void RegisterPage(TChildType t, TFrameCreator creator);
// A new frame for the type (mInitDefaults has run, meType is set).
TQxBaseFrame* CreatePage(TChildType t, QWidget* owner);
// The reuse group of a type: 'S' (one security), 'W' (watch list and
// screener), 'L' (quote lists) or 0.
char ReuseGroup(TChildType t);
// The types served by a frame shared by all tabs of their kind.
bool IsSharedType(TChildType t);

}  // namespace pagefactory

// An empty page that shows its caption until its kind is built.
class TEmptyPageFrame : public TQxBaseFrame {
    Q_OBJECT
public:
    explicit TEmptyPageFrame(QWidget* owner, const QString& caption);
};

// The same for the pages that show one security.
class TEmptyCommFrame : public TCommFrame {
    Q_OBJECT
public:
    explicit TEmptyCommFrame(QWidget* owner, const QString& caption);
};
