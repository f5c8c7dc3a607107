// The group-name dialog of the watch lists ("新增板块", "板块更名"): one name
// box, cut to what the server keeps of a name; OK (or Enter) refuses an
// empty name and a name another group already has.
#pragma once

#include "net/UserData.h"
#include "shell/dialogs/QxDialogs.h"

#include <QList>

class QLineEdit;

class TPlankNameForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    // AGroups: the groups whose names a new name may not repeat (groups the
    // edit dialog marked deleted do not count); AZXIndex: the group being
    // renamed (its name is shown selected), -1 for a new group.
    TPlankNameForm(QWidget* AOwner, const QString& ACaption, const QList<TCusPlank>& AGroups, int AZXIndex);

    // The trimmed name, once the dialog closed with OK.
    QString mstrName() const;
    // Checks the name like OK does; accepts the dialog when it passes.
    void mConfirm();

    QLineEdit* edtPlankName = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;
    int miZXIndex = -1;

protected:
    bool eventFilter(QObject* o, QEvent* e) override;

private:
    const QList<TCusPlank>& FGroups;
};

namespace zxforms {
// Asks for a group name; empty when cancelled.
QString AskGroupName(QWidget* AOwner, const QString& ACaption, const QList<TCusPlank>& AGroups, int AZXIndex);
}  // namespace zxforms
