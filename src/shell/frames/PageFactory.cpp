/*
 * Keeps a registry from page type to creator function and builds frames from it. When no creator
 * is registered, or the creator returns null, it falls back to a black placeholder that shows the
 * type's caption.
 */
#include "shell/frames/PageFactory.h"

#include <QHash>
#include <QLabel>
#include <QVBoxLayout>

namespace {
QHash<int, TFrameCreator>& creators()
{
    // The map is built on first use, so a registration made during another file's static
    // initialisation cannot find it unconstructed.
    static QHash<int, TFrameCreator> map;
    return map;
}

void addCaption(QFrame* f, const QString& caption)
{
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, Qt::black);
    f->setPalette(p);
    auto* v = new QVBoxLayout(f);
    auto* l = new QLabel(caption, f);
    l->setAlignment(Qt::AlignCenter);
    l->setStyleSheet(QStringLiteral("color:#C3C3C3;font-size:18px;"));
    v->addWidget(l);
}
}  // namespace

TEmptyPageFrame::TEmptyPageFrame(QWidget* owner, const QString& caption) : TQxBaseFrame(owner) { addCaption(this, caption); }
TEmptyCommFrame::TEmptyCommFrame(QWidget* owner, const QString& caption) : TCommFrame(owner) { addCaption(this, caption); }

namespace pagefactory {

// Registering a type again replaces the earlier creator.
void RegisterPage(TChildType t, TFrameCreator creator) { creators().insert(int(t), std::move(creator)); }

char ReuseGroup(TChildType t)
{
    switch (t) {
    case ctTrend: case ctKLine: case ctF10: case ctCJMX: return 'S';
    case ctZXG: case ctTJXG: return 'W';
    case ctPriceList: case ctBaseCaptical: case ctCompositeSort: case ctMoreShares: return 'L';
    default: return 0;
    }
}

bool IsSharedType(TChildType t) { return t == ctPriceList || t == ctBaseCaptical || t == ctTrend || t == ctKLine; }

TQxBaseFrame* CreatePage(TChildType t, QWidget* owner)
{
    TQxBaseFrame* f = nullptr;
    // An empty std::function is skipped, just like a missing entry.
    if (auto it = creators().constFind(int(t)); it != creators().constEnd() && *it) f = (*it)(owner);
    if (!f) {
        const QString caption = ChildTypeCaption(t);
        // Group 'S' types get the TCommFrame-based placeholder, and every other type gets the
        // plain one.
        if (ReuseGroup(t) == 'S')
            f = TQxBaseFrame::mMake<TEmptyCommFrame>(owner, caption);
        else
            f = TQxBaseFrame::mMake<TEmptyPageFrame>(owner, caption);
    }
    f->meType = t;
    return f;
}

}  // namespace pagefactory
