// The indicator button bar under the K-line panes: "恢复默认" and one button
// per indicator of "CommIndex" in config.xml. A button shows selected while
// its indicator is in a visible pane.
#pragma once

#include <QFrame>
#include <QList>
#include <QString>

#include <functional>

class TASButton : public QFrame {
    Q_OBJECT
public:
    TASButton(QWidget* AOwner, const QString& ACaption, const QString& AIndName, int ATabIndex, bool ASelected);

    const QString& Caption() const { return FCaption; }
    const QString& IndName() const { return FIndName; }
    int TabIndex() const { return FTabIndex; }
    bool Selected() const { return FSelected; }
    void SetSelected(bool AValue);
    // Caption colour (RGB): "恢复默认" 0xFF9000, selected 0x009CF5, else 0xC3C3C3.
    QColor CaptionColor() const;

    std::function<void(TASButton*)> OnClick;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QString FCaption;
    QString FIndName;
    int FTabIndex = 0;
    bool FSelected = false;
};

class TASButtonsControl : public QFrame {
    Q_OBJECT
public:
    static constexpr int kButtonWidth = 60;
    static constexpr int kButtonPitch = 61;

    explicit TASButtonsControl(QWidget* AOwner = nullptr);

    void mClear();
    TASButton* mAddButton(const QString& ACaption, const QString& AName, int AIndex, bool ASelected);
    // Every button's state from the question "is this indicator shown?".
    void mUpdateAllState(const std::function<bool(const QString& AName)>& AIsShown);
    bool mGetButtonState(const QString& AName) const;
    void mSelectButton(const QString& AName, bool ASelected);
    void mDisVisibleButton(const QString& AName);
    void mVisibleButton(const QString& AName);
    // Clicks the named button, only when it is not selected.
    void mDoClickBtnByName(const QString& AName);

    TASButton* mButton(const QString& AName) const;
    const QList<TASButton*>& Buttons() const { return FButtons; }

    // A button was clicked (the view adds or restores indicators).
    std::function<void(TASButton*)> OnButtonClick;

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void mPack();
    QList<TASButton*> FButtons;
};
