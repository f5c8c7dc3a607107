// The import of watch lists kept by other trading programs on this computer
// ("导入自选股"): one row per list found under the user's home, a check box
// per row; OK appends the ticked lists' securities to a group through the
// data service (written at once, a cloud group uploaded).
//
// API
//   ImportZXGroups(parent, ds, silentWhenNone, groupIndex, home)
//       searches, shows the dialog, imports; without any list it says so
//       unless silentWhenNone. Returns how many securities were added.
//   ImportZXOnFirstVisit(page, ds, groupIndex, afterImport)
//       the watch-list page calls it once it is built: on the account's
//       first visit the import runs (after 1 ms, silent when nothing is
//       found) and the visit is recorded; afterImport(added) follows it.
#pragma once

#include "shell/dialogs/QxDialogs.h"
#include "watchlists/ForeignLists.h"

#include <functional>

class QTableWidget;
class TDataService;

class TImportZXForm : public TQxBaseDialogForm {
    Q_OBJECT
public:
    // AHome: the folder searched (the Wine prefixes below it).
    TImportZXForm(QWidget* AOwner, TDataService& ADS, const QString& AHome);

    bool GetHaveExternalZXG() const { return !FLists.isEmpty(); }
    const QList<TExtZXSet>& mLists() const { return FLists; }
    bool mIsChecked(int ARow) const;
    void mSetChecked(int ARow, bool AChecked);
    // OK: refuses when no row is ticked, else accepts.
    void mConfirm();
    // Appends the ticked lists' codes to the group at AGroupIndex; the count
    // added.
    int mImportInto(int AGroupIndex);

    QTableWidget* grdLists = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    TDataService& FDS;
    QList<TExtZXSet> FLists;
};

int ImportZXGroups(QWidget* AParent, TDataService& ADS, bool ASilentWhenNone, int AGroupIndex = 0,
                   const QString& AHome = {});
void ImportZXOnFirstVisit(QWidget* APage, TDataService& ADS, int AGroupIndex,
                          std::function<void(int added)> AAfterImport = {});
