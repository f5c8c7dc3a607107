/*
 * Reads the navigation layout from a DOM element into plain config structs and builds the
 * navigation bar widget from them. ParseNavigate turns each child of "Navigate" into a
 * TNavButtonCfg, and parseItem and parseMenuItem fill in its toolbar items and menus. TNavBar then
 * creates one checkable button per config in a top row, and one toolbar per config in a stacked
 * widget under it. mSelect keeps the checked button and the shown toolbar in step. Controls whose
 * action index is not naNone report through actionRequested, and menus announce opening and
 * closing through menuShown.
 */
#include "shell/NavBar.h"

#include "model/VelupUtils.h"
#include "shell/frames/QxFonts.h"

#include <QDomElement>
#include <QFile>
#include <QFrame>
#include <QHBoxLayout>
#include <QMenu>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Height of the stacked toolbar area; picture buttons are made 12 less, giving 60, to fit inside
// the toolbar's 6-pixel top and bottom margins.
constexpr int kToolbarHeight = 72;

// Reads an integer attribute after trimming spaces; a missing, empty or non-numeric value yields
// def, so Tag=" 5 " gives 5 and Tag="x" gives the default.
int intAttr(const QDomElement& e, const char* name, int def)
{
    bool ok = false;
    const int v = e.attribute(QString::fromLatin1(name)).trimmed().toInt(&ok);
    return ok ? v : def;
}

// A menu entry without ActionIndex stays naNone and so emits nothing when chosen.
TNavMenuItem parseMenuItem(const QDomElement& e)
{
    TNavMenuItem m;
    m.mstrCaption = e.attribute(QStringLiteral("Caption"));
    m.miGroupIndex = intAttr(e, "GroupIndex", 0);
    m.miTag = intAttr(e, "Tag", 0);
    m.miActionIndex = intAttr(e, "ActionIndex", naNone);
    return m;
}

// Fills item according to its Type, compared without regard to case; returns false for an unknown
// type so that the caller drops the item. Attributes that are not read for a kind keep the
// TNavItem defaults.
bool parseItem(const QDomElement& e, TNavItem& item)
{
    const QString type = e.attribute(QStringLiteral("Type"));
    if (type.compare(u"ImageButton", Qt::CaseInsensitive) == 0) {
        item.meKind = TNavItem::kImageButton;
        item.mstrCaption = e.attribute(QStringLiteral("Caption"));
        item.mstrImg = e.attribute(QStringLiteral("Img"));
        item.miTag = intAttr(e, "Tag", 0);
        item.miActionIndex = intAttr(e, "ActionIndex", naNone);
        item.miWidth = intAttr(e, "Width", 80);
        return true;
    }
    if (type.compare(u"Separator", Qt::CaseInsensitive) == 0) {
        item.meKind = TNavItem::kSeparator;
        return true;
    }
    if (type.compare(u"ButtonGroup", Qt::CaseInsensitive) == 0) {
        item.meKind = TNavItem::kButtonGroup;
        item.miWidth = intAttr(e, "Width", 80);
        item.mbLeft = e.attribute(QStringLiteral("Left")).compare(u"true", Qt::CaseInsensitive) == 0;
        // Every child of a group becomes a picture-less button, whatever its own Type. Width and
        // left alignment come from the group, so all buttons in a column share them.
        for (QDomElement b = e.firstChildElement(); !b.isNull(); b = b.nextSiblingElement()) {
            TNavItem btn;
            btn.meKind = TNavItem::kImageButton;
            btn.mstrCaption = b.attribute(QStringLiteral("Caption"));
            btn.miTag = intAttr(b, "Tag", 0);
            btn.miActionIndex = intAttr(b, "ActionIndex", naNone);
            // The grandchildren of a group become the button's menu entries, in document order.
            for (QDomElement m = b.firstChildElement(); !m.isNull(); m = m.nextSiblingElement())
                btn.mMenu.append(parseMenuItem(m));
            item.mButtons.append(btn);
        }
        return true;
    }
    qWarning("Navigate: toolbar item of unknown type \"%s\" skipped", qPrintable(type));
    return false;
}

}  // namespace

// A root without a Navigate child gives an empty list, because a null element has no children to
// iterate. Buttons keep document order, which fixes their index in the bar.
QList<TNavButtonCfg> ParseNavigate(const QDomElement& root)
{
    QList<TNavButtonCfg> out;
    const QDomElement nav = root.firstChildElement(QStringLiteral("Navigate"));
    for (QDomElement e = nav.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        TNavButtonCfg b;
        b.mstrName = e.attribute(QStringLiteral("Name"));
        b.miTag = intAttr(e, "Tag", 0);
        b.miGroupIndex = intAttr(e, "GroupIndex", 0);
        b.miActionIndex = intAttr(e, "ActionIndex", naNone);
        // ok is rewritten by each toInt call, so each colour is flagged only when its own
        // attribute parses. An absent colour falls back to the default in styleButton.
        bool ok = false;
        const int color = e.attribute(QStringLiteral("Color")).toInt(&ok);
        if (ok) {
            b.mbHasColor = true;
            b.mColor = TColorToQColor(TColor(color));
        }
        const int selColor = e.attribute(QStringLiteral("SelectedColor")).toInt(&ok);
        if (ok) {
            b.mbHasSelectedColor = true;
            b.mSelectedColor = TColorToQColor(TColor(selColor));
        }
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            TNavItem item;
            if (parseItem(c, item)) b.mItems.append(item);
        }
        out.append(b);
    }
    return out;
}

// Lays out a fixed 30-pixel row of navigation buttons above the fixed-height toolbar stack. The
// click handlers and styleButton index FCfg by position.
TNavBar::TNavBar(const QList<TNavButtonCfg>& buttons, const QString& imgDir, QWidget* parent)
    : QWidget(parent), FCfg(buttons)
{
    setObjectName(QStringLiteral("NavBar"));
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#NavBar{background:#1A1A1A;}"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* row = new QWidget(this);
    row->setFixedHeight(30);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(6, 0, 6, 0);
    h->setSpacing(2);
    const QFont navFont = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1));
    for (int i = 0; i < FCfg.size(); ++i) {
        auto* b = new QToolButton(row);
        b->setText(FCfg[i].mstrName);
        b->setFont(navFont);
        b->setCheckable(true);
        b->setAutoRaise(true);
        b->setMinimumWidth(70);
        b->setFixedHeight(28);
        // A click always selects the button first. It then emits only when the button's action
        // index is set, and passes the button itself as the control.
        connect(b, &QToolButton::clicked, this, [this, i] {
            mSelect(i);
            const TNavButtonCfg& c = FCfg[i];
            if (c.miActionIndex != naNone) emit actionRequested(c.miActionIndex, c.miTag, FButtons[i]);
        });
        h->addWidget(b);
        FButtons.append(b);
    }
    h->addStretch(1);
    v->addWidget(row);

    // FEmpty is the stack's first page and is shown for buttons that have no toolbar. Stack
    // positions therefore do not match button indexes, so mSelect switches by widget.
    FStack = new QStackedWidget(this);
    FStack->setFixedHeight(kToolbarHeight);
    FEmpty = new QWidget(FStack);
    FStack->addWidget(FEmpty);
    // One entry per config, nullptr when the config has no items, which keeps FToolbars parallel
    // to FButtons.
    for (const TNavButtonCfg& c : FCfg) {
        QWidget* tb = c.mItems.isEmpty() ? nullptr : buildToolbar(c.mItems, imgDir);
        if (tb) FStack->addWidget(tb);
        FToolbars.append(tb);
    }
    v->addWidget(FStack);
    for (int i = 0; i < FButtons.size(); ++i) styleButton(i);
    if (!FButtons.isEmpty()) mSelect(0);   // the first button starts selected
}

QWidget* TNavBar::mToolbar(int i) const { return FToolbars.value(i); }

// An index outside the buttons is ignored and keeps the old selection. Otherwise exactly one
// button ends up checked, every button is restyled, and its toolbar or the empty page is shown.
void TNavBar::mSelect(int i)
{
    if (i < 0 || i >= FButtons.size()) return;
    FSelected = i;
    for (int k = 0; k < FButtons.size(); ++k) {
        FButtons[k]->setChecked(k == i);
        styleButton(k);
    }
    FStack->setCurrentWidget(FToolbars[i] ? FToolbars[i] : FEmpty);
}

// The unchecked colour comes from Color or a grey default; the checked, pressed and hover colour
// comes from SelectedColor or a default.
void TNavBar::styleButton(int i)
{
    const TNavButtonCfg& c = FCfg[i];
    const QColor normal = c.mbHasColor ? c.mColor : QColor(195, 195, 195);
    const QColor selected = c.mbHasSelectedColor ? c.mSelectedColor : QColor(237, 180, 47);
    FButtons[i]->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;padding:0 10px;}"
                                              "QToolButton:checked,QToolButton:pressed,QToolButton:hover{color:%2;}")
                                   .arg(normal.name(), selected.name()));
}

// The picture path is imgDir concatenated directly with the file name, so imgDir must end with a
// separator.
QWidget* TNavBar::buildToolbar(const QList<TNavItem>& items, const QString& imgDir)
{
    auto* tb = new QWidget(FStack);
    auto* h = new QHBoxLayout(tb);
    h->setContentsMargins(6, 6, 6, 6);
    h->setSpacing(6);
    const QFont smallFont = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(2));
    const QFont groupFont = qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1));
    const QString btnStyle = QStringLiteral("QToolButton{color:#C3C3C3;border:none;}"
                                            "QToolButton:hover,QToolButton:pressed{color:#EDB42F;background:#333333;}");
    // Connects a control's click to actionRequested with that control's own action and tag; a
    // naNone action stays silent.
    auto wire = [this](QToolButton* b, int action, int tag) {
        connect(b, &QToolButton::clicked, this, [this, b, action, tag] {
            if (action != naNone) emit actionRequested(action, tag, b);
        });
    };
    for (const TNavItem& it : items) {
        switch (it.meKind) {
        case TNavItem::kImageButton: {
            auto* b = new QToolButton(tb);
            b->setText(it.mstrCaption);
            b->setToolTip(it.mstrCaption);
            b->setFont(smallFont);
            b->setFixedSize(it.miWidth, kToolbarHeight - 12);
            b->setStyleSheet(btnStyle);
            const QString img = imgDir + it.mstrImg;
            // Without a file name, or with a missing file, the button shows text only. With a
            // picture, the caption sits under a 32-pixel icon.
            if (!it.mstrImg.isEmpty() && QFile::exists(img)) {
                b->setIcon(QIcon(img));
                b->setIconSize(QSize(32, 32));
                b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
            }
            wire(b, it.miActionIndex, it.miTag);
            h->addWidget(b);
            break;
        }
        case TNavItem::kSeparator: {
            auto* line = new QFrame(tb);
            line->setFixedWidth(1);
            line->setStyleSheet(QStringLiteral("background:#404040;"));
            auto* holder = new QVBoxLayout;
            holder->setContentsMargins(0, 6, 0, 6);   // 12 from top and bottom with the bar's margins
            holder->addWidget(line);
            h->addLayout(holder);
            break;
        }
        case TNavItem::kButtonGroup: {
            auto* col = new QVBoxLayout;
            col->setContentsMargins(0, 2, 0, 0);
            col->setSpacing(0);
            for (const TNavItem& bi : it.mButtons) {
                auto* b = new QToolButton(tb);
                b->setText(bi.mstrCaption);
                b->setFont(groupFont);
                b->setFixedSize(it.miWidth, 20);
                b->setStyleSheet(btnStyle + (it.mbLeft ? QStringLiteral("QToolButton{text-align:left;}") : QString()));
                if (!bi.mMenu.isEmpty()) {
                    auto* menu = new QMenu(b);
                    for (const TNavMenuItem& m : bi.mMenu) {
                        QAction* a = menu->addAction(m.mstrCaption);
                        const int action = m.miActionIndex, tag = m.miTag;
                        // Menu entries report the group button as the control, so a menu placed
                        // from the control opens at that button.
                        connect(a, &QAction::triggered, this, [this, b, action, tag] {
                            if (action != naNone) emit actionRequested(action, tag, b);
                        });
                    }
                    connect(menu, &QMenu::aboutToShow, this, [this] { emit menuShown(true); });
                    connect(menu, &QMenu::aboutToHide, this, [this] { emit menuShown(false); });
                    // The menu is stored as a dynamic property so that mOpenMenu can find it from
                    // the bare widget. It is not attached with setMenu, so a click still only
                    // emits the button's own action.
                    b->setProperty("navMenu", QVariant::fromValue(static_cast<QObject*>(menu)));
                }
                wire(b, bi.miActionIndex, bi.miTag);
                col->addWidget(b);
            }
            col->addStretch(1);
            h->addLayout(col);
            break;
        }
        }
    }
    h->addStretch(1);
    return tb;
}

// A null control, or a widget without a stored QMenu, does nothing. For example, a 20-pixel-high
// group button pops the menu 10 pixels below its top-left corner, in screen coordinates.
void TNavBar::mOpenMenu(QWidget* control)
{
    if (!control) return;
    auto* menu = qobject_cast<QMenu*>(control->property("navMenu").value<QObject*>());
    if (!menu) return;
    menu->popup(control->mapToGlobal(QPoint(0, control->height() / 2)));
}
