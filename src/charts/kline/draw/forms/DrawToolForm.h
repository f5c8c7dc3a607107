// The drawing-tool palette beside the K-line chart's "画线" label, and the
// two style dialogs: "线条样式设置" (colour, weight, pen style) and
// "文本样式设置" (font, size, text, colour).
#pragma once

#include "charts/kline/draw/DrawingObjs.h"
#include "shell/dialogs/QxDialogs.h"

#include <QPushButton>
#include <QWidget>

#include <functional>

class QComboBox;
class QLineEdit;
class QRadioButton;
class QSpinBox;
class QToolButton;

class TDrawToolForm : public QWidget {
    Q_OBJECT
public:
    explicit TDrawToolForm(QWidget* AOwner);

    // The tool of each spot ("Line" 1 ... "Eraser" 6); "DeleteAll" has none.
    struct Spot {
        const char* mName;
        TDOType mTool;
        const char* mCaption;
    };
    static const std::vector<Spot>& Spots();

    TDOType mCurTool() const { return FTool; }
    // Sets the tool (tdtSelect switches every spot off) without raising
    // OnToolChanged.
    void mSetTool(TDOType ATool);
    // A spot picked: the same tool again switches it off.
    void mPick(const QString& ASpot);
    QToolButton* mButton(const QString& ASpot) const;

    std::function<void(TDOType)> OnToolChanged;
    std::function<void()> OnDeleteAll;
    // The confirmation of "DeleteAll" (tests replace it).
    std::function<bool(QWidget*)> mConfirmDeleteAll;

protected:
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    TDOType FTool = tdtSelect;
    std::vector<QToolButton*> FButtons;
};

// A colour swatch that opens the colour dialog on a click.
class TColorSwatch : public QPushButton {
    Q_OBJECT
public:
    explicit TColorSwatch(QWidget* AOwner);
    TColor mColor() const { return FColor; }
    void mSetColor(TColor AColor);

private:
    TColor FColor = dodraw::kDefaultColor;
};

class TLineAttrDialog : public TQxBaseDialogForm {
    Q_OBJECT
public:
    explicit TLineAttrDialog(QWidget* AOwner);
    void mSetAttr(TColor AColor, uint8_t AStyle, int AWeight);
    TColor mColor() const;
    uint8_t mStyle() const;
    int mWeight() const;

    TColorSwatch* swColor = nullptr;
    QRadioButton* rbThick = nullptr;   // "粗" 4
    QRadioButton* rbMiddle = nullptr;  // "中" 2
    QRadioButton* rbThin = nullptr;    // "细" 1
    QComboBox* cbStyle = nullptr;      // solid, dash, dot
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};

class TTextAttrDialog : public TQxBaseDialogForm {
    Q_OBJECT
public:
    explicit TTextAttrDialog(QWidget* AOwner);
    // Families offered: the names that fit the file's six characters.
    static const QStringList& Families();
    void mSetAttr(const QString& AText, const QString& AFamily, int ASize, TColor AColor);
    QString mText() const;
    QString mFamily() const;
    int mSize() const;
    TColor mColor() const;

    QComboBox* cbFont = nullptr;
    QSpinBox* seSize = nullptr;
    QLineEdit* edText = nullptr;       // at most 60 characters
    TColorSwatch* swColor = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
};
