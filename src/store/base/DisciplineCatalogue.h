#pragma once
// The standard discipline catalogue written into an empty discipline table. Ids 1..100 are
// standard (38..40 unused); user disciplines get ids from 101.

#include <vector>

namespace wavelo::store {

struct StandardDiscipline {
    int id;
    int factor;
    int distance;
    int stroke;
    int sschv;
};

const std::vector<StandardDiscipline>& standardDisciplines();
constexpr int kFirstUserDisciplineId = 101;
constexpr bool isStandardDisciplineId(int id) { return id >= 1 && id <= 100; }
// The id for a new user discipline: the next id of the table, at least 101.
constexpr int nextUserDisciplineId(int lastId) {
    return lastId + 1 < kFirstUserDisciplineId ? kFirstUserDisciplineId : lastId + 1;
}

} // namespace wavelo::store
