// The keyboard wizard box of the main window: an edit, ten rows of matches
// from the command manager and a slider when there are more than ten.
//
// API
//   TKBWizPager             which ten matches show and which row is
//                           selected; the list keys, the wheel and the slider
//   KBWizMatchLabel(item, registry)   type text of a match ("功能", "指标"...)
//   KBWizMatchRow(index, registry)    the row text of a match
//   TKBWizardBox            the panel (253 x 299); mSetMatches(cm) after each
//                           search, mKey(key) for the list keys, executed(match)
#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;
class TCommandManager;
class TSecurityRegistry;
struct TCmdIndex;
struct TCmdItem;

// The list of the box: ten rows out of the matches.
class TKBWizPager {
public:
    static constexpr int kRows = 10;

    // A new search: the first ten, the first row selected (none when empty).
    void mReset(int count);
    int mCount() const { return FCount; }
    int miCmdPos() const { return FPos; }              // first match shown
    int mRow() const { return FRow; }                  // -1: no selection
    int mRowsShown() const;
    // The selected match (-1 for none).
    int mSelectedMatch() const { return FRow < 0 ? -1 : FPos + FRow; }

    void mUp();
    void mDown();
    void mPageUp();
    void mPageDown();
    void mHome();
    void mEnd();
    // +120 moves the selection up, -120 down.
    void mWheel(int delta);
    void mSelectRow(int row);

    // The slider: shown only with more than ten matches.
    bool mSliderVisible() const { return FCount > kRows; }
    int mSliderHeight(int track) const;
    int mSliderTop(int track) const;
    // The slider dragged to top: the first match shown follows, the row
    // selection is cleared.
    void mDragTo(int top, int track);

private:
    int FCount = 0;
    int FPos = 0;
    int FRow = -1;
};

QString KBWizMatchLabel(const TCmdItem& item, const TSecurityRegistry* registry);
QString KBWizMatchRow(const TCmdIndex& index, const TSecurityRegistry* registry);

class TKBWizardBox : public QFrame {
    Q_OBJECT
public:
    static constexpr int kWidth = 253;
    static constexpr int kHeight = 299;
    static constexpr int kRowHeight = 24;

    explicit TKBWizardBox(QWidget* parent = nullptr);

    QLineEdit* mEdit() const { return FEdit; }
    const TKBWizPager& mPager() const { return FPager; }
    // Shows the matches the command manager prepared.
    void mSetMatches(const TCommandManager* cm, const TSecurityRegistry* registry);
    // The row texts shown now (for the list and its checks).
    QStringList mRowTexts() const;
    // What the list says instead of rows: "无匹配" when the entry matches
    // nothing, else empty.
    QString mEmptyText() const;
    // A list key (Up, Down, Page Up/Down, Home, End); true when it was one.
    bool mKey(int key);
    void mWheel(int delta);
    // Executes the selected match (emits executed); false when none.
    bool mExecuteSelected();

signals:
    void executed(int match);

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void refresh();
    QRect trackRect() const;

    TKBWizPager FPager;
    const TCommandManager* FCm = nullptr;
    const TSecurityRegistry* FRegistry = nullptr;
    QLineEdit* FEdit = nullptr;
    QWidget* FList = nullptr;
    QWidget* FTrack = nullptr;
    QWidget* FSlider = nullptr;
    int FDragAnchor = -1;   // miVScrollOffset: where the slider was grabbed
};
