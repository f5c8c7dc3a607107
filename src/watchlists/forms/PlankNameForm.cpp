/*
 * Builds the group-name dialog on the base dialog's centre panel and cuts the name box to the
 * server's name size as the user types. It checks the name when OK or Enter is pressed and accepts
 * only if the check passes. mstrName supplies the name in both places: mConfirm checks what it
 * returns, and AskGroupName returns the same value after a modal exec, so the text checked is the
 * text handed back.
 */
#include "watchlists/forms/PlankNameForm.h"

#include "shell/frames/QxFonts.h"
#include "watchlists/ZXEdit.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// Title of both error hints that mConfirm shows.
const char kErrorTitle[] = "错误提示";
}

TPlankNameForm::TPlankNameForm(QWidget* AOwner, const QString& ACaption, const QList<TCusPlank>& AGroups,
                               int AZXIndex)
    : TQxBaseDialogForm(AOwner, ACaption), miZXIndex(AZXIndex), FGroups(AGroups)
{
    SetCaption(ACaption);
    setClientSize(320, 150);
    pnlCenter->setStyleSheet(QStringLiteral("#pnlCenter{background:#F2F2F2;} QLabel{color:#39424F;}"));
    auto* v = new QVBoxLayout(pnlCenter);
    v->setContentsMargins(20, 14, 20, 12);
    v->setSpacing(10);
    auto* lbl = new QLabel(QStringLiteral("板块名称："), pnlCenter);
    lbl->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    v->addWidget(lbl);
    edtPlankName = new QLineEdit(pnlCenter);
    edtPlankName->setObjectName(QStringLiteral("edtPlankName"));
    edtPlankName->setFont(qxfont::pixelFont(QStringLiteral("宋体"), 12));
    v->addWidget(edtPlankName);
    v->addStretch(1);
    v->addLayout(qxdlg::OkCancelRow(pnlCenter, btnOK, btnCancel));

    // The server keeps a name of 32 bytes: longer input is cut at a
    // character boundary as it is typed or pasted.
    connect(edtPlankName, &QLineEdit::textEdited, this, [this](const QString& text) {
        // Input that fits is left alone; otherwise the cut text replaces it, with the edit's
        // signals blocked so the replacement emits no further change signal.
        if (zxedit::groupNameFits(text)) return;
        const QSignalBlocker block(edtPlankName);
        edtPlankName->setText(zxedit::fitGroupName(text));
    });
    connect(btnOK, &QPushButton::clicked, this, &TPlankNameForm::mConfirm);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    edtPlankName->installEventFilter(this);

    // An index out of range, such as -1 for a new group, leaves the box empty; a renamed group's
    // name starts selected so typing replaces it.
    if (AZXIndex >= 0 && AZXIndex < AGroups.size()) {
        edtPlankName->setText(AGroups[AZXIndex].mstrName);
        edtPlankName->selectAll();
    }
    edtPlankName->setFocus();
}

// Trims before fitting, so "  Tech  " becomes "Tech" and surrounding spaces never use up the
// name's room.
QString TPlankNameForm::mstrName() const { return zxedit::fitGroupName(edtPlankName->text().trimmed()); }

void TPlankNameForm::mConfirm()
{
    const QString name = mstrName();
    if (name.isEmpty()) {
        qxdlg::ShowHint(this, QStringLiteral("自选股板块名称不能为空！"), QString::fromUtf8(kErrorTitle));
        edtPlankName->setFocus();
        return;
    }
    for (int i = 0; i < FGroups.size(); ++i) {
        // The group being renamed is skipped so keeping its own name passes; groups with the
        // kDeleted bit set in mbyChange are skipped too. The match below is exact and
        // case-sensitive.
        if (i == miZXIndex || (FGroups[i].mbyChange & zxedit::kDeleted)) continue;
        if (FGroups[i].mstrName == name) {
            qxdlg::ShowHint(this, QStringLiteral("自选股板块名称不能重复！"), QString::fromUtf8(kErrorTitle));
            edtPlankName->setFocus();
            edtPlankName->selectAll();
            return;
        }
    }
    accept();
}

bool TPlankNameForm::eventFilter(QObject* o, QEvent* e)
{
    if (o == edtPlankName && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(e)->key();
        // Both Return and the keypad Enter confirm; returning true keeps the key from going on to
        // the edit.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            mConfirm();
            return true;
        }
    }
    return TQxBaseDialogForm::eventFilter(o, e);
}

namespace zxforms {
QString AskGroupName(QWidget* AOwner, const QString& ACaption, const QList<TCusPlank>& AGroups, int AZXIndex)
{
    TPlankNameForm dlg(AOwner, ACaption, AGroups, AZXIndex);
    // Because mConfirm never accepts an empty name, an empty result means the dialog was
    // cancelled.
    return dlg.exec() == QDialog::Accepted ? dlg.mstrName() : QString();
}
}  // namespace zxforms
