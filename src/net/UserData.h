// The user's watch-list groups, catalog and price alerts as the data service
// holds them (plain records; the data service loads, saves and synchronises
// them).
#pragma once

#include <QList>
#include <QString>

#include <cstdint>

// One watch-list entry.
struct TZXMember {
    QString mstrCode;          // full code ("SH600000")
    int32_t miSelDate = 0;     // date of selection
    float msCostPrice = 0;
    int64_t mi64Hold = 0;      // holding
    uint8_t mbyChange = 0;
    int32_t miOriginNO = 0;
    bool operator==(const TZXMember&) const = default;
};

// One watch-list group.
struct TCusPlank {
    int32_t miID = 0;          // local id
    QString mstrName;
    int32_t miSetIndex = -1;   // its security set in list views
    bool mbCloud = false;      // synchronised with the server
    uint8_t mbyGroup = 0;      // server group number
    QList<TZXMember> mMembers;
    int64_t mui64Ver = 0;      // server version
    uint8_t mbyChange = 0;
    QString mstrOriginName;
    // Members the server sent whose codes this terminal does not know: kept
    // so that the next upload sends them back instead of dropping them.
    QList<TZXMember> mUnknownMembers;
};

// One catalog group (for the screener: a saved strategy).
struct TCtlgMember {
    int64_t mui64Ver = 0;
    QString mstrName;
    uint8_t mbyGroupID = 0;
    QString mDate;             // the member's order text
};

struct TCatalog {
    QString mstrUserName;
    uint8_t mbyGroup = 1;
    QString mstrOder;          // the catalog's own order text
    int64_t mui64Ver = 0;
    QList<TCtlgMember> mMembers;
};

// One price alert; tags are not stored.
struct TPreAlertRecord {
    QString mstrCode;
    bool mbHasPrice = false;
    float msPrice = 0;
    int32_t miPriceTag = 0;
    bool mbHasRaiseUp = false;
    float msRaiseUp = 0;
    int32_t miRaiseUpTag = 0;
    bool mbHasRaiseDown = false;
    float msRaiseDown = 0;
    int32_t miRaiseDownTag = 0;
    bool mbHasChangeRate = false;
    float msChangeRate = 0;
    int32_t miChangeRateTag = 0;
};

// One fired alert condition. The security is remembered by its full code:
// exchange index and id change when a code table is reloaded.
struct TPreAlertNotice {
    uint16_t mwID = 0;
    int32_t miExc = -1;
    QString mstrCode;          // full code, "SH600000"
    QString mstrTime;          // the quote's time, "MM-dd hh:mm:ss"
    QString mstrName;          // name(code)
    QString mstrContent;       // the condition's message
};

// One short notice (33028).
struct TShortNotice {
    uint16_t mwID = 0;
    int32_t miExc = -1;
    QString mstrName;
    uint16_t m_time = 0;       // HHMM
    uint8_t mType = 0;
    uint32_t mcData = 0;
};

class TCommodity;
// One entry of the index-contribution answer (33029).
struct TIndexOfUp {
    TCommodity* comm = nullptr;
    int16_t m_nValue = 0;
};
