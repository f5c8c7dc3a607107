/*
 * Edits a note and a tag for one security: a text box limited to kMaxChars characters, a count of
 * characters left, nine numbered tag buttons and a clear button. setCommodity loads the security's
 * note file and tag, and mConfirm writes or deletes the file and stores the tag on the commodity
 * and in the data service's documents. FShowsPrompt is true while the box holds the grey prompt
 * rather than a note. showPrompt, clearPrompt and the event filter switch it, and updateHint,
 * mConfirm and the textChanged handler check it before using the text. The constructor turns the
 * main window's hooks off and the destructor turns them back on.
 */
#include "shell/forms/MarkForm.h"

#include "model/Commodity.h"
#include "model/VelupUtils.h"
#include "net/DataService.h"
#include "shell/frames/QxBaseFrame.h"
#include "shell/frames/QxFonts.h"

#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QVBoxLayout>

namespace {

constexpr int kTags = 9;
const char* kTagPlain = "#A2A2A2";      // RGB(162, 162, 162)
const char* kTagChosen = "#5A84CE";     // RGB(90, 132, 206)
constexpr qsizetype kMaxCodeLen = 64;
// Notes are written in the Chinese ANSI code page, as they always were.
constexpr auto kNoteCodec = "GBK";

// Allows only ASCII letters, digits, '_', '-' and '$'. Dots and slashes are excluded, so no path
// part can appear in a name.
bool safeCodeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || (u >= u'0' && u <= u'9') || u == u'_' || u == u'-'
           || u == u'$';
}

// The main window's key and mouse routing: off while a note dialog exists.
void switchHooks(bool AOn)
{
    const TShellServices& s = TShellServices::Get();
    if (s.mKeyHook) s.mKeyHook(AOn);
    if (s.mMouseHook) s.mMouseHook(AOn);
}

}  // namespace

// The fallback folder loses a trailing '/', so NotePath adds exactly one separator.
QString TMarkForm::NoteDir()
{
    if (TDataService* ds = TQxBaseFrame::DataService()) return ds->mPath(QStringLiteral("Tag"));
    QString dir = TVelupUtils::GetTagPath();
    if (dir.endsWith(u'/')) dir.chop(1);
    return dir;
}

QString TMarkForm::NoteFileName(const QString& AFullCode)
{
    // The code came from the server: it names a file only when it is a plain
    // code, so that nothing like "../x" or "a/b" can reach another folder.
    bool ok = !AFullCode.isEmpty() && AFullCode.size() <= kMaxCodeLen;
    for (QChar c : AFullCode) ok = ok && safeCodeChar(c);
    if (!ok) {
        qWarning("Note refused: the security code \"%s\" cannot name a note file", qPrintable(AFullCode.left(80)));
        return {};
    }
    // Example: a code "AB123" gives "AB123.txt". A code that is empty or longer than 64 characters
    // is refused, and the empty result means no note file.
    return AFullCode + QStringLiteral(".txt");
}

QString TMarkForm::NotePath(const QString& AFullCode)
{
    const QString name = NoteFileName(AFullCode);
    // An empty file name gives an empty path, which setCommodity and mConfirm treat as having no
    // note file.
    return name.isEmpty() ? QString() : NoteDir() + QLatin1Char('/') + name;
}

TMarkForm::TMarkForm(QWidget* AOwner, const QString& ACaption)
    : TQxBaseDialogForm(AOwner, ACaption)
{
    switchHooks(false);
    SetCaption(ACaption);
    setClientSize(420, 300);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;}"));

    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(16, 12, 16, 12);
    v->setSpacing(8);

    mmoInfo = new QPlainTextEdit(pnlCenter);
    mmoInfo->setObjectName(QStringLiteral("mmoInfo"));
    mmoInfo->setFont(qxfont::pointFont(QStringLiteral("宋体"), qxfont::sharedSize(1)));
    mmoInfo->installEventFilter(this);
    mmoInfo->viewport()->installEventFilter(this);
    v->addWidget(mmoInfo, 1);

    edtHint = new QLabel(pnlCenter);
    edtHint->setObjectName(QStringLiteral("edtHint"));
    edtHint->setStyleSheet(QStringLiteral("color:#808080;"));
    v->addWidget(edtHint);

    auto* tags = new QHBoxLayout;
    tags->setSpacing(4);
    for (int t = 1; t <= kTags; ++t) {
        auto* b = new QPushButton(QString::number(t), pnlCenter);
        b->setFixedSize(28, 24);
        // With autoDefault off, a focused tag button never becomes the dialog's default button for
        // Enter.
        b->setAutoDefault(false);
        b->setProperty("tag", t);
        connect(b, &QPushButton::clicked, this, [this, t] { mTagClick(t); });
        mTagBtns.append(b);
        tags->addWidget(b);
    }
    btnClear = new QPushButton(QStringLiteral("清除"), pnlCenter);
    btnClear->setAutoDefault(false);
    connect(btnClear, &QPushButton::clicked, this, &TMarkForm::mClear);
    tags->addWidget(btnClear);
    tags->addStretch(1);
    v->addLayout(tags);

    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));
    connect(btnOK, &QPushButton::clicked, this, &TMarkForm::mConfirm);
    connect(btnCancel, &QPushButton::clicked, this, &TMarkForm::reject);

    connect(mmoInfo, &QPlainTextEdit::textChanged, this, [this] {
        // Prompt text is not a note, so it is neither counted nor trimmed.
        if (FShowsPrompt) return;
        mmoInfo->setStyleSheet(QStringLiteral("QPlainTextEdit{color:black;background:white;}"));
        const QString text = mmoInfo->toPlainText();
        // Longer text is cut to kMaxChars and the cursor goes to the end. The blocker keeps
        // setPlainText from running this handler again.
        if (text.size() > kMaxChars) {
            const QSignalBlocker block(mmoInfo);
            mmoInfo->setPlainText(text.left(kMaxChars));
            mmoInfo->moveCursor(QTextCursor::End);
        }
        updateHint();
    });

    showPrompt();
    paintTags();
}

TMarkForm::~TMarkForm()
{
    switchHooks(true);
}

void TMarkForm::showPrompt()
{
    const QSignalBlocker block(mmoInfo);
    FShowsPrompt = true;
    mmoInfo->setPlainText(Prompt());
    mmoInfo->setStyleSheet(QStringLiteral("QPlainTextEdit{color:#A0A0A0;background:white;}"));
    updateHint();
}

void TMarkForm::clearPrompt()
{
    if (!FShowsPrompt) return;
    const QSignalBlocker block(mmoInfo);
    FShowsPrompt = false;
    mmoInfo->clear();
    mmoInfo->setStyleSheet(QStringLiteral("QPlainTextEdit{color:black;background:white;}"));
    updateHint();
}

void TMarkForm::updateHint()
{
    // The prompt counts as 0 characters used, so the hint then shows the full kMaxChars.
    const int used = FShowsPrompt ? 0 : int(mmoInfo->toPlainText().size());
    edtHint->setText(QStringLiteral("还可以输入%1个字").arg(kMaxChars - used));
}

void TMarkForm::paintTags()
{
    // A tag of 0 or below lights no button. A value above 9 is capped and lights button 9.
    const int chosen = FSelectTag > 0 ? std::min(FSelectTag, kTags) : -1;
    for (QPushButton* b : mTagBtns) {
        const bool on = b->property("tag").toInt() == chosen;
        b->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;}")
                             .arg(QLatin1String(on ? kTagChosen : kTagPlain)));
    }
}

// Sets the tag state: -1 when there is no note, 0 when a note file was read, and the commodity's
// own tag when it is positive. Example: a note with Tag() 3 gives 3, a note with Tag() 0 gives 0,
// and no note with Tag() 0 gives -1.
void TMarkForm::setCommodity(TCommodity* ACommodity)
{
    FCommodity = ACommodity;
    FFile = ACommodity ? NotePath(ACommodity->mstrFullCode()) : QString();
    FSelectTag = -1;
    QFile f(FFile);
    if (!FFile.isEmpty() && f.exists()) {
        if (f.open(QIODevice::ReadOnly)) {
            QStringDecoder dec(kNoteCodec);
            // Reads at most 64 KiB, decodes it as GBK and keeps the first kMaxChars characters.
            const QString text = dec.decode(f.read(64 * 1024));
            // The blocker keeps the textChanged handler from running on the loaded text.
            const QSignalBlocker block(mmoInfo);
            FShowsPrompt = false;
            mmoInfo->setPlainText(text.left(kMaxChars));
            mmoInfo->setStyleSheet(QStringLiteral("QPlainTextEdit{color:black;background:white;}"));
            FSelectTag = 0;
        } else {
            qWarning("Could not read the note %s: %s", qPrintable(FFile), qPrintable(f.errorString()));
            showPrompt();
        }
    } else {
        showPrompt();
    }
    updateHint();
    if (ACommodity && ACommodity->Tag() > 0) FSelectTag = ACommodity->Tag();
    paintTags();
}

void TMarkForm::mTagClick(int ATag)
{
    if (ATag < 1 || ATag > kTags) return;
    FSelectTag = ATag;
    paintTags();
}

// Leaves a real empty note, not the prompt, and unsets the tag. Confirming afterwards deletes the
// note file and stores -1.
void TMarkForm::mClear()
{
    {
        const QSignalBlocker block(mmoInfo);
        FShowsPrompt = false;
        mmoInfo->clear();
        mmoInfo->setStyleSheet(QStringLiteral("QPlainTextEdit{color:black;background:white;}"));
    }
    FSelectTag = -1;
    updateHint();
    paintTags();
}

void TMarkForm::mConfirm()
{
    const QString text = FShowsPrompt ? QString() : mmoInfo->toPlainText();
    const bool hasNote = !text.isEmpty() && text != Prompt();
    // With a note, the mark is the chosen tag, or 0 when none is chosen. Without a note FSelectTag
    // is kept as it is. Example: text with no button pressed stores 0, and an empty box with tag 4
    // stores 4 and deletes the file.
    int mark = FSelectTag;
    if (hasNote) {
        mark = FSelectTag > 0 ? FSelectTag : 0;
        if (!FFile.isEmpty()) {
            // Written whole: the old note stays when the new one cannot be
            // written.
            QDir().mkpath(NoteDir());
            QSaveFile f(FFile);
            QStringEncoder enc(kNoteCodec);
            const QByteArray bytes = enc.encode(text);
            if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
                qWarning("Could not write the note %s: %s", qPrintable(FFile), qPrintable(f.errorString()));
                qxdlg::ShowHint(this, QStringLiteral("备注保存失败，请检查程序目录的写入权限。"));
                // On a write failure the dialog stays open and neither the tag nor the commodity
                // changes, so OK can be pressed again.
                return;
            }
        }
    } else if (!FFile.isEmpty() && QFile::exists(FFile) && !QFile::remove(FFile)) {
        qWarning("Could not delete the note %s", qPrintable(FFile));
    }
    if (FCommodity) {
        FCommodity->setTag(mark);
        if (TDataService* ds = TQxBaseFrame::DataService()) ds->mDocs().mSetTagInXML(FCommodity->mstrFullCode(), mark);
    }
    accept();
}

bool TMarkForm::eventFilter(QObject* o, QEvent* e)
{
    if ((o == mmoInfo || o == mmoInfo->viewport()) && FShowsPrompt) {
        if (e->type() == QEvent::MouseButtonPress) {
            clearPrompt();
        } else if (e->type() == QEvent::KeyPress) {
            const auto* ke = static_cast<QKeyEvent*>(e);
            // A click, or a key pressed with no modifier other than the keypad flag, clears the
            // prompt first. The event still passes on, so the key types into the emptied box,
            // while shortcuts such as Ctrl+C leave the prompt in place.
            const Qt::KeyboardModifiers mods = ke->modifiers() & ~Qt::KeypadModifier;
            if (mods == Qt::NoModifier) clearPrompt();
        }
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}
