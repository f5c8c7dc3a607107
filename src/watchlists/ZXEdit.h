// Editing the watch-list groups: moving a member, the longest group name the
// server keeps, and the edit session behind "编辑自选", which marks what it
// changes so that accepting applies it and cancelling rolls it back.
//
// Group marks are bits (a group renamed and then edited keeps both):
//   kNew 1, kDeleted 2, kRenamed 4, kMembers 8.
// Member marks: 1 added in this session, 2 removed (kept at the end of the
// list until the session ends).
//
// API
//   moveMember(members, from, to)     the member at `from` ends at `to`
//                                     (remove, then insert); false when
//                                     nothing moves
//   groupNameFits(name)               within the 32 UTF-8 bytes of the
//                                     wire's name field
//   fitGroupName(name)                the longest prefix that fits, cut at a
//                                     character boundary
//   TZXEditSession(groups)            works on the store's groups in place
//     accept() -> TZXEditOutcome      removes, saves and uploads to do
//     cancel()                        everything back as it was
#pragma once

#include "net/UserData.h"

#include <QList>
#include <QString>

namespace zxedit {

enum : uint8_t { kNew = 1, kDeleted = 2, kRenamed = 4, kMembers = 8 };
enum : uint8_t { kMemberAdded = 1, kMemberRemoved = 2 };
constexpr int kMaxGroupNameBytes = 32;

bool moveMember(QList<TZXMember>& AMembers, int AFrom, int ATo);
bool groupNameFits(const QString& AName);
QString fitGroupName(const QString& AName);

struct TZXEditOutcome {
    QList<int> deletedIds;        // groups to remove from the store (mDelZXG)
    QList<int> savedIds;          // groups to save (mSetZXG)
    QList<uint8_t> uploads;       // cloud groups to upload (mAskUploadZX)
    bool tabsChanged = false;     // a group was added, removed or renamed
    QList<int> membersChangedIds; // groups whose members changed
};

class TZXEditSession {
public:
    explicit TZXEditSession(QList<TCusPlank>& AGroups) : FGroups(AGroups) {}

    // Indexes of the groups not marked deleted, in order.
    QList<int> visibleGroups() const;
    // Positions in the group's member list of the members not marked removed.
    QList<int> visibleMembers(int AGroup) const;

    // Remembers the name and, unless already edited, the member order.
    void selectGroup(int AGroup);
    // A new group (marked new) with the next id; its index.
    int addGroup(const QString& AName, int ASetIndex);
    // Group 0 refuses both; false then.
    bool deleteGroup(int AGroup);
    bool renameGroup(int AGroup, const QString& AName);

    // Adds a member: nothing when it is listed, brought back when it was
    // removed in this session, else inserted after the visible members.
    // False when nothing changed.
    bool addMember(int AGroup, const TZXMember& AMember);
    // Rows are positions among the visible members.
    bool moveUp(int AGroup, int ARow);
    bool moveDown(int AGroup, int ARow);
    bool removeMember(int AGroup, int ARow);
    void clearMembers(int AGroup);

    // Applies the marks: groups marked deleted leave the list, removed
    // members go, every mark is cleared; what the store must do follows.
    TZXEditOutcome accept();
    // Rolls everything back and clears the marks.
    void cancel();

private:
    void markMembers(int AGroup);

    QList<TCusPlank>& FGroups;
};

}  // namespace zxedit
