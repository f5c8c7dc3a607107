// The navigation bar of the main window: a row of navigation buttons read
// from the "Navigate" element of config.xml, and under it the toolbar of the
// selected button (picture buttons, separators and columns of small buttons,
// some with a drop-down menu).
//
// API
//   ParseNavigate(root)     the buttons of "Navigate" under the document root
//   TNavBar                 the widget; every click comes out as
//                           actionRequested(actionIndex, tag, control)
#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

class QDomElement;
class QHBoxLayout;
class QStackedWidget;
class QToolButton;
class QAbstractButton;

// Indexes of the action list that "ActionIndex" refers to.
enum TNavActionIndex : int {
    naNone = -1,
    naPriceList = 0,   // the tag is a command number; -1 opens the control's menu
    naInfo = 1,        // the tag (>= 0) is the address index of an information page
    naLeftTab = 2,     // a click on the left tab strip
};

// One entry of a button's drop-down menu.
struct TNavMenuItem {
    QString mstrCaption;
    int miGroupIndex = 0;
    int miTag = 0;
    int miActionIndex = naNone;
};

// One item of a navigation button's toolbar.
struct TNavItem {
    enum Kind { kImageButton, kSeparator, kButtonGroup };
    Kind meKind = kImageButton;
    QString mstrCaption;
    QString mstrImg;                   // file under the image folder
    int miTag = 0;
    int miActionIndex = naNone;
    int miWidth = 80;
    bool mbLeft = false;               // groups: picture left-adjusted
    QList<TNavItem> mButtons;          // groups: the column of buttons
    QList<TNavMenuItem> mMenu;         // a group's button: its drop-down menu
};

// One navigation button.
struct TNavButtonCfg {
    QString mstrName;
    int miTag = 0;
    int miGroupIndex = 0;
    int miActionIndex = naNone;
    bool mbHasColor = false;
    QColor mColor;
    bool mbHasSelectedColor = false;
    QColor mSelectedColor;
    QList<TNavItem> mItems;            // its toolbar; empty for none
};

// The buttons of the "Navigate" element directly under root. Items of an
// unknown "Type" are skipped with a warning; numbers that do not parse read
// as their defaults.
QList<TNavButtonCfg> ParseNavigate(const QDomElement& root);

class TNavBar : public QWidget {
    Q_OBJECT
public:
    // imgDir: the image folder (pictures that are missing leave the picture out).
    TNavBar(const QList<TNavButtonCfg>& buttons, const QString& imgDir, QWidget* parent = nullptr);

    int mButtonCount() const { return int(FButtons.size()); }
    QAbstractButton* mButton(int i) const { return FButtons.value(i); }
    // Selects navigation button i and shows its toolbar (no action runs).
    void mSelect(int i);
    int mSelected() const { return FSelected; }
    // The toolbar of button i; nullptr when it has none.
    QWidget* mToolbar(int i) const;

signals:
    // A control was clicked; control is the button (for menus at its edge).
    void actionRequested(int actionIndex, int tag, QWidget* control);
    // A drop-down menu opened (true) or closed (false).
    void menuShown(bool shown);

public:
    // Opens the drop-down menu of a toolbar button at its left edge, half
    // its height down; nothing when it has none.
    void mOpenMenu(QWidget* control);

private:
    QWidget* buildToolbar(const QList<TNavItem>& items, const QString& imgDir);
    void styleButton(int i);

    QList<TNavButtonCfg> FCfg;
    QList<QAbstractButton*> FButtons;
    QList<QWidget*> FToolbars;         // index as FButtons; nullptr for none
    QStackedWidget* FStack = nullptr;
    QWidget* FEmpty = nullptr;
    int FSelected = -1;
};
