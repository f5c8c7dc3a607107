// The parts of the screener page: a condition row with its option buttons,
// the range dialog, a chip of a chosen condition, the chip area and one
// saved-strategy entry.
#pragma once

#include "screener/ScreenerCatalog.h"
#include "shell/dialogs/QxDialogs.h"

#include <QFrame>
#include <QList>

#include <functional>

class QAbstractButton;
class QActionGroup;
class QButtonGroup;
class QLabel;
class QLineEdit;
class QMenu;
class QToolButton;

enum TPanelButtonType { pbtHasNone, pbtHasMore, pbtHasCustom };
enum TModeType { mtAdd, mtEdit };

// The range dialog: "从" min "到" max and the unit.
class TQxCustomForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TQxCustomForm(QWidget* AOwner, const QString& ACaption);
    void mSetUnit(const QString& AUnit);
    void mSetValues(double AMin, double AMax);
    // OK: true when the bounds were taken (max above min).
    bool mTryAccept();

    double msMinValue = 0;
    double msMaxValue = 0;
    QLineEdit* edtMin = nullptr;
    QLineEdit* edtMax = nullptr;
    QLabel* lblUnit = nullptr;
    QLabel* lblError = nullptr;   // "查询范围有误"

protected:
    bool eventFilter(QObject* AObj, QEvent* AEvent) override;
};

// One condition row.
class TQxOptionalPanel : public QFrame {
    Q_OBJECT
public:
    static constexpr int kMoreCount = 6;
    explicit TQxOptionalPanel(QWidget* AOwner);

    // Builds the row from its catalogue entry; AWidth is the row's width.
    void mLoad(const TCssCondition& ANode, int AWidth);
    // Shows a selection (-1: none) without firing the click event.
    void mSetSelectedID(int AIndex, double AMinValue = 0, double AMaxValue = 0);
    // The row as the filter reads it.
    TScreenCondition mCondition() const;
    bool mIsCustomSelected() const;

    // A user choice of option AIndex (what a button or menu entry does);
    // the custom range asks its bounds first.
    void mChoose(int AIndex);

    int mLeft = 86;
    QString mName;
    QLabel* mLabel = nullptr;
    uint8_t mType = 0;
    TPanelButtonType mBtnsType = pbtHasNone;
    int mItemCount = 0;
    TCssCondition mXMLNode;
    int mMoreCount = kMoreCount;
    QString mstrUnit;
    int mSelectedID = -1;
    double msCustomMaxValue = 0;
    double msCustomMinValue = 0;
    QList<QToolButton*> mButtons;
    QToolButton* mNotVisibleBtn = nullptr;
    QToolButton* mMoreBtn = nullptr;
    QMenu* mMoreMenu = nullptr;
    QList<QAction*> mAlList;
    bool mbAddSearch = false;
    std::function<void(TQxOptionalPanel*)> FClickEvent;
    // Asks the custom bounds (the range dialog); false when cancelled.
    std::function<bool(TQxOptionalPanel*, double&, double&)> FAskRange;

private:
    void buttonClicked(QAbstractButton* ABtn);
    void menuChosen(QAction* AAction);
    void restorePressed();
    void select(int AIndex);
    bool askRange(double& AMin, double& AMax);

    QButtonGroup* FGroup = nullptr;
    bool FMenuChose = false;
};

// A chip of a chosen condition with its "X".
class TQxCanDeltePanel : public QFrame {
    Q_OBJECT
public:
    explicit TQxCanDeltePanel(QWidget* AOwner);
    void mSetText(const QString& AText);
    QString mText() const;
    int miTag = 0;
    QLabel* lblText = nullptr;
    QToolButton* btnDelete = nullptr;
    std::function<void(TQxCanDeltePanel*)> FDeleteClickEvent;
};

// The chip area under "已选条件".
class TQxCtlgSelectedListView : public QFrame {
    Q_OBJECT
public:
    explicit TQxCtlgSelectedListView(QWidget* AOwner);
    void mLoad(const TCssCatalog& ANode, const QJsonObject& AJson);
    void mDraw();
    void mReset();
    QStringList mTexts() const;
    const QList<TQxCanDeltePanel*>& mChips() const { return FChips; }
    // After a chip's "X" removed it: its condition type.
    std::function<void(int AType)> FSelectedLabelDeleteEvent;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QList<TQxCanDeltePanel*> FChips;
};

// One saved strategy: its name, "编辑" and "删除".
class TQxCatalogPanel : public QFrame {
    Q_OBJECT
public:
    explicit TQxCatalogPanel(QWidget* AOwner);
    void mLoad(const TCtlgMember& AMember);
    void mUpdateCaption(const QString& AText);
    uint8_t mbyGroupID = 0;
    QToolButton* lblName = nullptr;
    QToolButton* btnEdit = nullptr;
    QToolButton* btnDelete = nullptr;
    std::function<void(TQxCatalogPanel*)> FClickEvent;
    std::function<void(TQxCatalogPanel*)> FEditClickEvent;
    std::function<void(TQxCatalogPanel*)> FDeleteClickEvent;

protected:
    void resizeEvent(QResizeEvent* e) override;
};
