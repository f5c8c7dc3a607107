// The program's own dialog forms: a borderless base dialog with its own
// title strip, the message dialog and the yes/no dialog, and the hint box
// every user message goes through.
#pragma once

#include <QDialog>
#include <QPoint>

#include <functional>

class QLabel;
class QPushButton;
class QToolButton;
class QWidget;

class QHBoxLayout;
class QPushButton;

class TQxBaseDialogForm : public QDialog {
    Q_OBJECT
public:
    TQxBaseDialogForm(QWidget* AOwner, const QString& ACaption);
    ~TQxBaseDialogForm() override;

    void SetCaption(const QString& ACaption);
    const QString& mstrCaption() const { return FCaption; }

    // The main window's mouse routing (TShellServices::mMouseHook) is off
    // while a dialog exists, on again when its close button closes it.

    QWidget* pnlTop = nullptr;
    QWidget* pnlCenter = nullptr;
    QLabel* lblCaption = nullptr;
    QLabel* imgLogo = nullptr;
    QToolButton* btnClose = nullptr;

protected:
    // Sets the client size (the title strip included).
    void setClientSize(int w, int h);
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void closeButtonClick();

    QString FCaption;
    bool FDragging = false;
    QPoint FDragOffset;
};

class TQxHintDialogForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TQxHintDialogForm(QWidget* AOwner, const QString& AHint, const QString& ACaption,
                      Qt::Alignment AAlign = Qt::AlignCenter);
    QLabel* lblHint = nullptr;
    QPushButton* lblConfirm = nullptr;
    QLabel* imgClose = nullptr;
};

class TQxYesNoDialogForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    TQxYesNoDialogForm(QWidget* AOwner, const QString& AHint, const QString& ACaption);
    QLabel* lblHint = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancle = nullptr;

protected:
    void keyPressEvent(QKeyEvent* e) override;
};

namespace qxdlg {

// The hint box: a modal message with a title (usually "提示").
void ShowHint(QWidget* AOwner, const QString& AText, const QString& ATitle = QStringLiteral("提示"),
              Qt::Alignment AAlign = Qt::AlignCenter);
// A modal yes/no question; true for OK.
bool AskYesNo(QWidget* AOwner, const QString& AText, const QString& ATitle = QStringLiteral("提示"));

// The right-aligned "确定" / "取消" row of a form (the buttons never take
// Enter by themselves; the form decides what Enter does).
QHBoxLayout* OkCancelRow(QWidget* AParent, QPushButton*& AOK, QPushButton*& ACancel);

// Where messages go instead of a modal window (automated runs record them);
// an empty function restores the windows. The question's answer is returned.
using TMessageSink = std::function<bool(const QString& title, const QString& text, bool question)>;
void SetMessageSink(TMessageSink ASink);

}  // namespace qxdlg
