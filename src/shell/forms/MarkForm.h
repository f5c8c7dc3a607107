// The note and mark of one security: a short text kept in a file of the
// "Tag" folder (one file per security, named by its full code) and a mark
// 1-9 kept in the configuration.
//
// API
//   TMarkForm(owner, caption)      callers pass "%s  %s" of name and code
//   setCommodity(comm), exec()     OK saves (file and mark), Cancel changes
//                                  nothing
//   NoteFileName(fullCode)         "<code>.txt", or empty when the code holds
//                                  anything but letters, digits, '_', '-'
//                                  and '$' (the code comes from the server)
//   NoteDir()                      the data service's "Tag" folder
//   The main window's key and mouse routing (TShellServices) is off while
//   a note dialog exists.
#pragma once

#include "shell/dialogs/QxDialogs.h"

#include <QList>
#include <QString>

#include <functional>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class TCommodity;

class TMarkForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    static constexpr int kMaxChars = 140;
    static QString Prompt() { return QStringLiteral("点击输入文字或选择标识"); }

    TMarkForm(QWidget* AOwner, const QString& ACaption);
    ~TMarkForm() override;

    // Where notes live: the "Tag" folder of the data service's program folder
    // (of the running program when there is no data service).
    static QString NoteDir();
    // The note file of a security, or empty for a code that must not reach
    // the file system (logged).
    static QString NoteFileName(const QString& AFullCode);
    static QString NotePath(const QString& AFullCode);   // empty when refused

    void setCommodity(TCommodity* ACommodity);
    TCommodity* mCommodity() const { return FCommodity; }
    const QString& mFile() const { return FFile; }   // empty when refused
    int mSelectTag() const { return FSelectTag; }

    // The buttons' actions (tests drive them too).
    void mTagClick(int ATag);   // 1..9
    void mClear();              // "清除"
    void mConfirm();            // OK: saves, then accepts
    // The memo still shows the prompt.
    bool mShowsPrompt() const { return FShowsPrompt; }

    QPlainTextEdit* mmoInfo = nullptr;
    QLabel* edtHint = nullptr;
    QList<QPushButton*> mTagBtns;   // "1".."9"
    QPushButton* btnClear = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    void clearPrompt();
    void showPrompt();
    void paintTags();
    void updateHint();

    TCommodity* FCommodity = nullptr;
    QString FFile;
    int FSelectTag = -1;
    bool FShowsPrompt = true;
};
