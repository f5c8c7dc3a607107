// Server-side sorting of quote lists by the network id of a list field.
// The network id of a field is its field id (fidXJ = 3, fidZhangFu = 4, ...);
// 0 and the ids of fields without a sortable value keep the set's own order.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

namespace demo {

class Market;

// True when the network id names a field the server can sort by.
bool isSortableField(uint8_t netId);

// Members in list order: sorted by the field (descending or ascending), ties
// and securities without a value (no price yet, no finance) kept in the
// set's order after the others in both directions.
std::vector<int> sortMembers(const Market& m, const std::vector<int>& members, uint8_t netId, bool descending);

// Caches sorted lists per market generation so that many clients showing
// the same list share one sort.
class SortCache {
public:
    const std::vector<int>& sorted(const Market& m, uint64_t listKey, const std::vector<int>& members,
                                   uint8_t netId, bool descending);

private:
    uint64_t generation_ = 0;
    std::map<std::tuple<uint64_t, uint8_t, bool>, std::vector<int>> cache_;
};

}  // namespace demo
