// Kinds of securities, the fixed type sets built on them and the draw modes
// the detail views choose from.
#pragma once

#include <cstdint>
#include <initializer_list>

// Kind of a security; the ordinal travels as a Byte in the code table.
enum TCommodityType : uint8_t {
    ctINDEX, ctSTOCK, ctFUND, ctBOND, ctOTHER_STOCK, ctOPTION, ctEXCHANGE, ctFUTURE,
    ctFTR_IDX, ctRGZ, ctETF, ctLOF, ctCOV_BOND, ctTRUST, ctWARRANT, ctREPO, ctCOMM,
    ctSTOCKFUND, ctBONDFUND, ctHYBRIDFUND, ctCPTPSVFUND, ctMONEYFUND, ctNVMONEYFUND,
    ctSMFUND, ctQDIIFUND, ctLEND_MMKT, ctRATE_MMKT, ctSTOCKB, ctOPENFUND, ctINOUTBASE,
    ctPLANK,
};
constexpr int kCommodityTypeCount = int(ctPLANK) + 1;

// A set of TCommodityType values (31 kinds fit one word).
class TCommodityTypeSet {
public:
    constexpr TCommodityTypeSet() = default;
    constexpr TCommodityTypeSet(std::initializer_list<TCommodityType> types)
    {
        for (TCommodityType t : types) bits_ |= bit(t);
    }
    constexpr bool contains(TCommodityType t) const { return (bits_ & bit(t)) != 0; }
    constexpr bool contains(uint8_t ordinal) const { return ordinal < 32 && (bits_ >> ordinal & 1u); }
    constexpr TCommodityTypeSet operator~() const { return fromBits(~bits_ & kAll); }
    constexpr TCommodityTypeSet operator|(TCommodityTypeSet o) const { return fromBits(bits_ | o.bits_); }
    constexpr TCommodityTypeSet operator-(TCommodityTypeSet o) const { return fromBits(bits_ & ~o.bits_); }
    constexpr bool operator==(const TCommodityTypeSet&) const = default;
    constexpr uint32_t bits() const { return bits_; }

private:
    static constexpr uint32_t kAll = (1u << kCommodityTypeCount) - 1;
    static constexpr uint32_t bit(TCommodityType t) { return 1u << uint8_t(t); }
    static constexpr TCommodityTypeSet fromBits(uint32_t b) { TCommodityTypeSet s; s.bits_ = b; return s; }
    uint32_t bits_ = 0;
};

// The three fixed type sets used throughout the terminal.
inline constexpr TCommodityTypeSet kIndexTypes{ctINDEX};
inline constexpr TCommodityTypeSet kFuturesTypes{ctEXCHANGE, ctFUTURE, ctFTR_IDX, ctCOMM};
inline constexpr TCommodityTypeSet kStockTypes = ~(kIndexTypes | kFuturesTypes);

constexpr bool isIndexType(uint8_t t) { return kIndexTypes.contains(t); }
constexpr bool isStockType(uint8_t t) { return kStockTypes.contains(t); }
constexpr bool isFuturesType(uint8_t t) { return kFuturesTypes.contains(t); }

// How the detail views draw a security.
enum TDrawModeType : uint8_t {
    dmtNone, dmtStock, dmtFurtrue, dmtMetal, dmtOil, dmtIndex, dmtHK, dmtUSA,
};
