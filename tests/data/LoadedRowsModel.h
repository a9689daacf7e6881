#pragma once
// A plain model of a row store's table beside the rows as loaded: each row
// of the table is its texts and the loaded row it came from. Random steps
// (changes, deletions taken out and put back or dropped, rows erased,
// added and cut off) are made on a store and on the model alike, and the
// store is held against the model after each. For the tests (random
// generators) and the fuzz target (its input's bytes).

#include "data/RowStore.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace trevalon::model {

struct Row {
    int loaded;  // RowStore::kNowhere for a row added since
    std::string text;
};

struct LoadedRows {
    int fields = 1;
    std::string file;                 // the bytes the loaded rows point into
    std::vector<std::string> loaded;  // the loaded rows' texts
    std::vector<Row> rows;
    struct Taken {
        RowStore::Parked id;
        bool run;
        int first;
        std::vector<int> at;
        std::vector<Row> rows;
    };
    std::vector<Taken> taken;  // the newest last: only it can be put back
};

// below(n): a choice in 0 .. n − 1.
using Choose = std::function<int(int)>;

inline std::string Join(const std::vector<std::string>& fields)
{
    std::string row;
    for (size_t i = 0; i < fields.size(); ++i) row += (i ? "," : "") + fields[i];
    return row;
}

inline std::vector<std::string> Split(const std::string& row)
{
    std::vector<std::string> out;
    for (size_t start = 0;;) {
        const size_t comma = row.find(',', start);
        out.emplace_back(row, start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) return out;
        start = comma + 1;
    }
}

// Fills an empty store as a reader does: whole lines and short ones whose
// missing fields come from the row before.
inline void Load(RowStore& store, LoadedRows& m, const Choose& below)
{
    m.fields = 1 + below(4);
    const int n = below(24);
    std::vector<int> have;
    for (int k = 0; k < n; ++k) {
        const int f = k > 0 && below(4) == 0 ? 1 + below(m.fields) : m.fields;
        std::vector<std::string> own;
        for (int c = 0; c < f; ++c) own.push_back(std::string(1, static_cast<char>('a' + below(3))) + std::to_string(k));
        have.push_back(f);
        m.file += Join(own) + "\n";
        std::vector<std::string> whole = own;
        for (int c = f; c < m.fields; ++c) whole.push_back(Split(m.loaded.back())[static_cast<size_t>(c)]);
        m.loaded.push_back(Join(whole));
    }
    size_t at = 0;
    for (int k = 0; k < n; ++k) {
        const size_t end = m.file.find('\n', at);
        const char* p = m.file.data() + at;
        if (have[static_cast<size_t>(k)] == m.fields) {
            store.AppendRef(p, end - at);
        } else {
            store.AppendShort(p, end - at, have[static_cast<size_t>(k)], m.fields, store.size() - 1);
        }
        m.rows.push_back({k, m.loaded[static_cast<size_t>(k)]});
        at = end + 1;
    }
}

// One random step on both. Rows are erased, added or cut off only while
// nothing is taken out (as the history does: a deletion's undo finds the
// table as the deletion left it).
inline void Step(RowStore& store, LoadedRows& m, const Choose& below, const std::string& bigText)
{
    const int n = static_cast<int>(m.rows.size());
    const bool structural = m.taken.empty();
    switch (below(10)) {
    case 0:
    case 1: {
        if (n == 0) break;
        const int i = below(n), f = below(m.fields);
        const std::string text = below(8) == 0 ? bigText : below(3) == 0 ? "" : "t" + std::to_string(below(50));
        store.SetField(i, f, text);
        std::vector<std::string> fields = Split(m.rows[static_cast<size_t>(i)].text);
        fields[static_cast<size_t>(f)] = text;
        m.rows[static_cast<size_t>(i)].text = Join(fields);
        break;
    }
    case 2: {  // a value written back to its loaded text
        if (n == 0) break;
        const int i = below(n);
        const Row& r = m.rows[static_cast<size_t>(i)];
        if (r.loaded == RowStore::kNowhere) break;
        const int f = below(m.fields);
        const std::string text = Split(m.loaded[static_cast<size_t>(r.loaded)])[static_cast<size_t>(f)];
        store.SetField(i, f, text);
        std::vector<std::string> fields = Split(r.text);
        fields[static_cast<size_t>(f)] = text;
        m.rows[static_cast<size_t>(i)].text = Join(fields);
        break;
    }
    case 3: {
        const int first = below(n + 1), count = below(n - first + 1);
        LoadedRows::Taken t{store.Park(first, count), true, first, {}, {}};
        t.rows.assign(m.rows.begin() + first, m.rows.begin() + first + count);
        m.rows.erase(m.rows.begin() + first, m.rows.begin() + first + count);
        m.taken.push_back(std::move(t));
        break;
    }
    case 4: {
        std::vector<int> at;
        for (int i = 0; i < n; ++i)
            if (below(3) == 0) at.push_back(i);
        LoadedRows::Taken t{store.ParkSorted(at), false, 0, at, {}};
        for (size_t j = at.size(); j-- > 0;) {
            t.rows.insert(t.rows.begin(), m.rows[static_cast<size_t>(at[j])]);
            m.rows.erase(m.rows.begin() + at[j]);
        }
        m.taken.push_back(std::move(t));
        break;
    }
    case 5: {
        if (m.taken.empty()) break;
        LoadedRows::Taken t = std::move(m.taken.back());
        m.taken.pop_back();
        store.Unpark(t.id);
        if (t.run) {
            m.rows.insert(m.rows.begin() + t.first, t.rows.begin(), t.rows.end());
        } else {
            for (size_t j = 0; j < t.at.size(); ++j) m.rows.insert(m.rows.begin() + t.at[j], t.rows[j]);
        }
        break;
    }
    case 6:  // the oldest deletion leaves the history
        if (m.taken.empty()) break;
        store.DropParked(m.taken.front().id);
        m.taken.erase(m.taken.begin());
        break;
    case 7: {
        if (!structural) break;
        const int first = below(n + 1), count = below(n - first + 1);
        store.Erase(first, count);
        m.rows.erase(m.rows.begin() + first, m.rows.begin() + first + count);
        break;
    }
    case 8: {
        if (!structural) break;
        std::vector<int> at;
        for (int i = 0; i < n; ++i)
            if (below(4) == 0) at.push_back(i);
        store.EraseSorted(at);
        for (size_t j = at.size(); j-- > 0;) m.rows.erase(m.rows.begin() + at[j]);
        break;
    }
    case 9: {
        if (!structural) break;
        const int to = std::max(0, n - 3 + below(7));
        store.Resize(to, m.fields);
        if (to < n) m.rows.resize(static_cast<size_t>(to));
        while (static_cast<int>(m.rows.size()) < to)
            m.rows.push_back({RowStore::kNowhere, Join(std::vector<std::string>(static_cast<size_t>(m.fields)))});
        break;
    }
    }
}

// What differs between the store and the model; empty when nothing does.
inline std::string Mismatch(const RowStore& store, const LoadedRows& m)
{
    if (store.size() != static_cast<int>(m.rows.size())) return "row count";
    if (store.LoadedRows() != static_cast<int>(m.loaded.size())) return "loaded row count";
    std::string scratch;
    for (int i = 0; i < store.size(); ++i) {
        const Row& r = m.rows[static_cast<size_t>(i)];
        const std::string at = " at row " + std::to_string(i);
        if (store.Row(i, scratch) != r.text) return "text" + at;
        if (store.LoadedNumber(i) != r.loaded) return "loaded number" + at;
        const bool same = r.loaded != RowStore::kNowhere && r.text == m.loaded[static_cast<size_t>(r.loaded)];
        if (!same && !store.Edited(i)) return "a changed row is not edited" + at;
    }
    std::vector<int> where(m.loaded.size(), -1);
    for (size_t i = 0; i < m.rows.size(); ++i)
        if (m.rows[i].loaded != RowStore::kNowhere) where[static_cast<size_t>(m.rows[i].loaded)] = static_cast<int>(i);
    for (int k = 0; k < store.LoadedRows(); ++k) {
        const std::string at = " of loaded row " + std::to_string(k);
        const std::string& text = m.loaded[static_cast<size_t>(k)];
        if (store.LoadedRow(k, scratch) != text) return "bytes" + at;
        const std::vector<std::string> fields = Split(text);
        for (int f = 0; f < m.fields; ++f)
            if (store.LoadedField(k, f) != fields[static_cast<size_t>(f)]) return "field" + at;
        if (store.IndexOfLoaded(k) != where[static_cast<size_t>(k)]) return "place" + at;
    }
    return {};
}

}  // namespace trevalon::model
