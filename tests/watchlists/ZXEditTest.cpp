// Watch-list editing: moving members, group names that fit the wire field,
// and the edit session's accept and cancel over groups with every mark.
#include "watchlists/ZXEdit.h"

#include <gtest/gtest.h>

using namespace zxedit;

namespace {

TZXMember member(const char* code)
{
    TZXMember m;
    m.mstrCode = QString::fromLatin1(code);
    return m;
}

QStringList codes(const QList<TZXMember>& ms)
{
    QStringList out;
    for (const TZXMember& m : ms) out << m.mstrCode;
    return out;
}

TCusPlank group(int id, const char* name, QList<const char*> members, bool cloud = false, uint8_t server = 0)
{
    TCusPlank g;
    g.miID = id;
    g.mstrName = QString::fromUtf8(name);
    g.mbCloud = cloud;
    g.mbyGroup = server;
    for (const char* c : members) g.mMembers.append(member(c));
    return g;
}

}  // namespace

TEST(ZXEdit, MovingAMemberLandsItOnTheTargetRow)
{
    // Each case moves the member at row from so that it ends at row to, with the rows in between
    // shifting by one. For 0 to 1, A leaves row 0 and is inserted at row 1, giving B A C D.
    struct Case {
        int from, to;
        QStringList want;
    };
    const QList<Case> cases = {
        {0, 1, {"B", "A", "C", "D"}},   // down onto the next row
        {0, 3, {"B", "C", "D", "A"}},   // down to the last row
        {3, 0, {"D", "A", "B", "C"}},   // up to the first row
        {2, 1, {"A", "C", "B", "D"}},   // up by one
    };
    for (const Case& c : cases) {
        QList<TZXMember> ms{member("A"), member("B"), member("C"), member("D")};
        EXPECT_TRUE(moveMember(ms, c.from, c.to)) << c.from << "->" << c.to;
        EXPECT_EQ(codes(ms), c.want) << c.from << "->" << c.to;
    }
    // Each of these returns false: a move onto the same row, a target past the last row, and a
    // negative source row.
    QList<TZXMember> ms{member("A"), member("B")};
    EXPECT_FALSE(moveMember(ms, 1, 1));
    EXPECT_FALSE(moveMember(ms, 0, 2));
    EXPECT_FALSE(moveMember(ms, -1, 0));
}

TEST(ZXEdit, GroupNamesFitTheWireFieldAtACharacterBoundary)
{
    EXPECT_TRUE(groupNameFits(QString(32, QLatin1Char('a'))));
    EXPECT_FALSE(groupNameFits(QString(33, QLatin1Char('a'))));
    // Each of these characters takes three bytes in UTF-8, so 32 bytes hold ten of them (30 bytes)
    // and an eleventh would make 33.
    const QString cjk = QString(11, QChar(0x81EA));        // 33 bytes
    EXPECT_EQ(fitGroupName(cjk), QString(10, QChar(0x81EA)));
    // One ASCII byte plus ten three-byte characters is 31 bytes. An eleventh character would reach
    // 34, past the 32 allowed, so the cut stops one byte short of the limit.
    EXPECT_EQ(fitGroupName(QStringLiteral("a") + QString(11, QChar(0x81EA))).toUtf8().size(), 31);
}

TEST(ZXEdit, AcceptAppliesEveryMark)
{
    // Groups 1, 2 and 4 are cloud groups with mbyGroup 1, 2 and 3; group 3 is local only.
    QList<TCusPlank> gs{group(1, "我的自选", {"SH600000", "SH600001"}, true, 1),
                        group(2, "关注", {"SZ000001", "SZ000002", "SZ000003"}, true, 2),
                        group(3, "旧组", {"SH600010"}),
                        group(4, "云端改名", {"SH600020"}, true, 3)};
    TZXEditSession s(gs);
    // The group in row 0 can be neither deleted nor renamed.
    EXPECT_FALSE(s.deleteGroup(0));
    EXPECT_FALSE(s.renameGroup(0, QStringLiteral("x")));
    s.selectGroup(1);
    // A removal only marks the member: it stays in gs[1] and, as the next check shows, sits after
    // the visible members.
    EXPECT_TRUE(s.removeMember(1, 0));                           // SZ000001 marked removed
    EXPECT_TRUE(s.moveDown(1, 0));                               // SZ000003 above SZ000002
    EXPECT_EQ(codes(gs[1].mMembers), (QStringList{"SZ000003", "SZ000002", "SZ000001"}));
    EXPECT_TRUE(s.addMember(1, member("SH600519")));
    // The duplicate check ignores letter case, so the lower-case code matches SZ000002.
    EXPECT_FALSE(s.addMember(1, member("sz000002")));            // already listed
    EXPECT_TRUE(s.deleteGroup(2));
    EXPECT_TRUE(s.renameGroup(3, QStringLiteral("  新名  ")));
    // The new group takes id 5, one above the largest id, 4, in the list.
    const int fresh = s.addGroup(QStringLiteral("新组"), 17);
    EXPECT_EQ(gs[fresh].miID, 5);
    const int dropped = s.addGroup(QStringLiteral("再删"), 18);
    EXPECT_TRUE(s.deleteGroup(dropped));
    // Visible rows leave out the deleted group 2 and the group added and then deleted at row 5;
    // the new group at row 4 stays.
    EXPECT_EQ(s.visibleGroups(), (QList<int>{0, 1, 3, 4}));

    const TZXEditOutcome out = s.accept();
    // Only stored groups marked deleted are reported; the group added and deleted within the
    // session gets no id here.
    EXPECT_EQ(out.deletedIds, QList<int>{3});
    EXPECT_EQ(codes(gs[1].mMembers), (QStringList{"SZ000003", "SZ000002", "SH600519"}));
    // Saved: 2 for its member edits, 4 for the rename, 5 as new. Group 1 had only refused edits.
    EXPECT_TRUE(out.savedIds.contains(2) && out.savedIds.contains(4) && out.savedIds.contains(5));
    EXPECT_FALSE(out.savedIds.contains(1));
    // uploads holds mbyGroup values, here 2 from the edited cloud group.
    EXPECT_EQ(out.uploads, QList<uint8_t>{2});                  // the renamed cloud group is not uploaded
    EXPECT_TRUE(out.tabsChanged);
    // The name is stored trimmed.
    EXPECT_EQ(gs[3].mstrName, QStringLiteral("新名"));
    EXPECT_EQ(gs.size(), 5);                                    // "再删" never reached the store
    // After accept, no group or member keeps a change mark.
    for (const TCusPlank& g : gs) {
        EXPECT_EQ(g.mbyChange, 0);
        for (const TZXMember& m : g.mMembers) EXPECT_EQ(m.mbyChange, 0);
    }
}

TEST(ZXEdit, CancelRestoresOrderMembersAndNames)
{
    QList<TCusPlank> gs{group(1, "我的自选", {"A", "B", "C", "D"}), group(2, "二", {"X"})};
    // A copy taken before the session, to compare against after cancel.
    const QList<TCusPlank> before = gs;
    TZXEditSession s(gs);
    s.selectGroup(0);
    // Each removal takes the current visible row 0, so A, B and C are marked and D alone stays
    // visible.
    s.removeMember(0, 0);
    s.removeMember(0, 0);
    s.removeMember(0, 0);
    EXPECT_EQ(s.visibleMembers(0).size(), 1);
    // Adding a code that is in the store but marked removed clears its mark instead of appending a
    // second copy.
    EXPECT_TRUE(s.addMember(0, member("B")));                   // brought back, not duplicated
    EXPECT_EQ(codes(gs[0].mMembers).count(QStringLiteral("B")), 1);
    s.addMember(0, member("NEW"));
    s.moveUp(0, 1);
    s.renameGroup(1, QStringLiteral("改"));
    s.clearMembers(1);                                          // renamed and edited: both roll back
    s.addGroup(QStringLiteral("临时"), 9);
    s.deleteGroup(1);
    // Cancel drops the added group, brings back the deleted and renamed group and undoes every
    // member change, clearing the marks.
    s.cancel();
    ASSERT_EQ(gs.size(), before.size());
    for (int i = 0; i < gs.size(); ++i) {
        EXPECT_EQ(gs[i].mstrName, before[i].mstrName);
        EXPECT_EQ(codes(gs[i].mMembers), codes(before[i].mMembers));
        EXPECT_EQ(gs[i].mbyChange, 0);
    }
}
