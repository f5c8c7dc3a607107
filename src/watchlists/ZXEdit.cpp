/*
 * Edits watch-list groups by marking changes instead of applying them. accept() then applies the
 * marks and reports what the caller must save, delete or upload, and cancel() rolls the groups
 * back. Removed members stay in the list, flagged and moved behind the visible ones, and
 * miOriginNO holds each member's order from before the first change (-1 for added members), so
 * cancel can restore it. Group index 0 can never be deleted or renamed.
 */
#include "watchlists/ZXEdit.h"

#include <algorithm>

namespace zxedit {

bool moveMember(QList<TZXMember>& AMembers, int AFrom, int ATo)
{
    const int n = int(AMembers.size());
    if (AFrom < 0 || AFrom >= n || ATo < 0 || ATo >= n || AFrom == ATo) return false;
    // The insert goes into the list after the removal, so the member ends at ATo: moving index 0
    // to 2 in [a,b,c] gives [b,c,a].
    const TZXMember m = AMembers.takeAt(AFrom);
    AMembers.insert(ATo, m);
    return true;
}

bool groupNameFits(const QString& AName)
{
    return AName.toUtf8().size() <= kMaxGroupNameBytes;
}

QString fitGroupName(const QString& AName)
{
    QString out;
    int bytes = 0;
    for (qsizetype i = 0; i < AName.size();) {
        // A surrogate pair is one character of four bytes.
        const qsizetype len = AName[i].isHighSurrogate() && i + 1 < AName.size() ? 2 : 1;
        const QString ch = AName.mid(i, len);
        const int b = int(ch.toUtf8().size());
        if (bytes + b > kMaxGroupNameBytes) break;
        out += ch;
        bytes += b;
        i += len;
    }
    return out;
}

QList<int> TZXEditSession::visibleGroups() const
{
    QList<int> out;
    for (int i = 0; i < FGroups.size(); ++i)
        if (!(FGroups[i].mbyChange & kDeleted)) out.append(i);
    return out;
}

QList<int> TZXEditSession::visibleMembers(int AGroup) const
{
    QList<int> out;
    if (AGroup < 0 || AGroup >= FGroups.size()) return out;
    const QList<TZXMember>& m = FGroups[AGroup].mMembers;
    for (int i = 0; i < m.size(); ++i)
        if (m[i].mbyChange != kMemberRemoved) out.append(i);
    return out;
}

void TZXEditSession::selectGroup(int AGroup)
{
    if (AGroup < 0 || AGroup >= FGroups.size()) return;
    TCusPlank& g = FGroups[AGroup];
    // Records the original name and order only if no change of that kind is marked yet, so
    // selecting a group again does not overwrite them.
    if (!(g.mbyChange & kRenamed)) g.mstrOriginName = g.mstrName;
    if (g.mbyChange & kMembers) return;
    for (int i = 0; i < g.mMembers.size(); ++i) g.mMembers[i].miOriginNO = i;
}

int TZXEditSession::addGroup(const QString& AName, int ASetIndex)
{
    TCusPlank g;
    int id = 0;
    // New id is one more than the largest id present, or 1 when there are no groups.
    for (const TCusPlank& x : FGroups) id = std::max(id, x.miID);
    g.miID = id + 1;
    g.mstrName = fitGroupName(AName.trimmed());
    g.mstrOriginName = g.mstrName;
    g.miSetIndex = ASetIndex;
    g.mbCloud = false;
    g.mbyChange = kNew;
    FGroups.append(g);
    return int(FGroups.size()) - 1;
}

bool TZXEditSession::deleteGroup(int AGroup)
{
    if (AGroup <= 0 || AGroup >= FGroups.size()) return false;
    FGroups[AGroup].mbyChange |= kDeleted;
    return true;
}

bool TZXEditSession::renameGroup(int AGroup, const QString& AName)
{
    if (AGroup <= 0 || AGroup >= FGroups.size()) return false;
    TCusPlank& g = FGroups[AGroup];
    if (!(g.mbyChange & kRenamed)) g.mstrOriginName = g.mstrName;
    g.mstrName = fitGroupName(AName.trimmed());
    g.mbyChange |= kRenamed;
    return true;
}

void TZXEditSession::markMembers(int AGroup)
{
    TCusPlank& g = FGroups[AGroup];
    if (!(g.mbyChange & kMembers)) {
        // The order to return to on cancel, taken before the first change.
        for (int i = 0; i < g.mMembers.size(); ++i) g.mMembers[i].miOriginNO = i;
        g.mbyChange |= kMembers;
    }
}

bool TZXEditSession::addMember(int AGroup, const TZXMember& AMember)
{
    if (AGroup < 0 || AGroup >= FGroups.size()) return false;
    markMembers(AGroup);
    QList<TZXMember>& m = FGroups[AGroup].mMembers;
    const QList<int> shown = visibleMembers(AGroup);
    for (int i = 0; i < m.size(); ++i) {
        if (m[i].mstrCode.compare(AMember.mstrCode, Qt::CaseInsensitive) != 0) continue;
        // A code already shown is refused; a removed one is brought back instead of being added
        // twice.
        if (m[i].mbyChange != kMemberRemoved) return false;
        // Brought back: unmarked, at the end of the visible members.
        TZXMember back = m.takeAt(i);
        // A member that was there before the session returns unflagged; one added and removed in
        // the same session stays marked as added.
        back.mbyChange = back.miOriginNO < 0 ? kMemberAdded : 0;
        // Visible members always come before removed ones, so index shown.size() is the end of the
        // visible part; the taken member lay behind it, so that index is unchanged.
        m.insert(int(shown.size()), back);
        return true;
    }
    TZXMember added = AMember;
    added.mbyChange = kMemberAdded;
    added.miOriginNO = -1;
    m.insert(int(shown.size()), added);
    return true;
}

bool TZXEditSession::moveUp(int AGroup, int ARow)
{
    const QList<int> shown = visibleMembers(AGroup);
    if (ARow <= 0 || ARow >= shown.size()) return false;
    markMembers(AGroup);
    // ARow counts visible rows; the swap is done on their real indexes.
    FGroups[AGroup].mMembers.swapItemsAt(shown[ARow], shown[ARow - 1]);
    return true;
}

bool TZXEditSession::moveDown(int AGroup, int ARow)
{
    const QList<int> shown = visibleMembers(AGroup);
    if (ARow < 0 || ARow + 1 >= shown.size()) return false;
    markMembers(AGroup);
    FGroups[AGroup].mMembers.swapItemsAt(shown[ARow], shown[ARow + 1]);
    return true;
}

bool TZXEditSession::removeMember(int AGroup, int ARow)
{
    const QList<int> shown = visibleMembers(AGroup);
    if (ARow < 0 || ARow >= shown.size()) return false;
    markMembers(AGroup);
    QList<TZXMember>& m = FGroups[AGroup].mMembers;
    TZXMember gone = m.takeAt(shown[ARow]);
    gone.mbyChange = kMemberRemoved;
    // Appended at the end so the visible members stay at the front.
    m.append(gone);
    return true;
}

void TZXEditSession::clearMembers(int AGroup)
{
    if (AGroup < 0 || AGroup >= FGroups.size()) return;
    markMembers(AGroup);
    for (TZXMember& x : FGroups[AGroup].mMembers) x.mbyChange = kMemberRemoved;
}

TZXEditOutcome TZXEditSession::accept()
{
    TZXEditOutcome out;
    // Walks backwards so removeAt does not shift the groups still to be visited.
    for (int i = int(FGroups.size()) - 1; i >= 0; --i) {
        TCusPlank& g = FGroups[i];
        const uint8_t mark = g.mbyChange;
        g.mbyChange = 0;
        g.mstrOriginName.clear();
        if (mark & kDeleted) {
            out.tabsChanged = true;
            // A group made and dropped in the same session never reached the
            // store; the others the caller removes from it by id.
            if (mark & kNew) FGroups.removeAt(i);
            else out.deletedIds.append(g.miID);
            continue;
        }
        if (mark & kMembers) {
            g.mMembers.removeIf([](const TZXMember& m) { return m.mbyChange == kMemberRemoved; });
            for (TZXMember& m : g.mMembers) {
                m.mbyChange = 0;
                m.miOriginNO = 0;
            }
            out.membersChangedIds.append(g.miID);
        }
        if (mark & (kNew | kRenamed | kMembers)) out.savedIds.append(g.miID);
        // A name change alone is not uploaded.
        if (g.mbCloud && (mark & (kNew | kMembers))) out.uploads.append(g.mbyGroup);
        if (mark & (kNew | kRenamed)) out.tabsChanged = true;
        // Showing a group noted its order; nothing of it outlives the session.
        for (TZXMember& m : g.mMembers) m.miOriginNO = 0;
    }
    return out;
}

void TZXEditSession::cancel()
{
    for (int i = int(FGroups.size()) - 1; i >= 0; --i) {
        TCusPlank& g = FGroups[i];
        const uint8_t mark = g.mbyChange;
        g.mbyChange = 0;
        if (mark & kNew) {
            FGroups.removeAt(i);
            continue;
        }
        if (mark & kRenamed) g.mstrName = g.mstrOriginName;
        if (mark & kMembers) {
            // Drops members added in this session; removed members keep their original positions
            // and come back.
            g.mMembers.removeIf([](const TZXMember& m) { return m.miOriginNO < 0; });
            // Sorting by original position restores the order: [a,c,b] with positions 0,2,1 (b
            // removed) becomes [a,b,c].
            std::stable_sort(g.mMembers.begin(), g.mMembers.end(),
                             [](const TZXMember& a, const TZXMember& b) { return a.miOriginNO < b.miOriginNO; });
            for (TZXMember& m : g.mMembers) m.mbyChange = 0;
        }
        for (TZXMember& m : g.mMembers) m.miOriginNO = 0;
        g.mstrOriginName.clear();
    }
}

}  // namespace zxedit
