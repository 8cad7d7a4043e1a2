// Where a dataset's rows come from. A keyset source holds the ordered row ids
// and reads the rows a page at a time (a few pages cached), so a million rows
// open at once; a materialized source holds the rows of a result that has no
// row ids (joins, aggregates).
//
// A keyset source opens on its first ids and the number of rows: the rest of
// the ids is read the first time a position beyond them is asked for, so
// opening a large table reads neither the whole table nor its whole index.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "db/keyset.h"
#include "db/sqlite.h"
#include "db/value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kvn::db {

class RowSource {
 public:
  virtual ~RowSource() = default;
  virtual size_t Count() const = 0;
  virtual bool Empty() const { return Count() == 0; }
  virtual const Row& RowAt(size_t pos) = 0;
  // The row id (keyset) or the position (materialized): what bookmarks keep.
  virtual int64_t KeyAt(size_t pos) const = 0;
  virtual std::optional<size_t> Find(int64_t key, size_t hint) const = 0;
  // Reads the keys again (new rows included) and forgets cached rows.
  virtual void Reload() = 0;
  // Reads every id not read yet: called before the dataset writes a row, so
  // that the ids read after the write do not hold that row already.
  virtual void ReadAllKeys() {}
  // Stops a reading of rows under way on another thread (its connection's
  // lock would keep a write of this one waiting).
  virtual void StopReadingAhead() {}
  virtual void InsertKey(size_t pos, int64_t key) = 0;
  virtual void EraseKey(size_t pos) = 0;
  virtual void Invalidate() = 0;
};

// Reads a value of the current result row of a statement.
Value ColumnValue(sqlite3_stmt* stmt, int column);
// The same, into an existing value (keeps its string's storage).
void ReadColumnValue(sqlite3_stmt* stmt, int column, Value& value);

// The statements a keyset source reads its ids with; binder binds their
// parameters.
struct KeysetQueries {
  // The row ids in order, or in any order when sortKeys (they are sorted here:
  // for the row-id order, read from the smallest index rather than the table).
  std::string keys;
  bool sortKeys = false;
  // The same ids in their order, cheap to start: the first ones are read at
  // opening. Empty when keys gives the order, or to read every id at once.
  std::string head;
  // Their number; empty: counted from keys.
  std::string count;
};

class KeysetSource : public RowSource {
 public:
  using Binder = std::function<void(Statement&)>;
  // selectSql is "SELECT rowid, <columns> FROM <table>", to which the row-id
  // conditions are added.
  KeysetSource(sqlite3* db, std::string fileName, KeysetQueries queries, Binder binder,
               const std::string& selectSql, int columns);
  ~KeysetSource() override;

  // Rows read at once for random access (a grid on screen)...
  static constexpr size_t kPageRows = 256;
  // ...and, once a walk goes forward page after page, a window of rows read in
  // row-id order, which visits the table's pages in file order (a third faster
  // on a million films) and is kept packed.
  static constexpr size_t kWindowRows = 131072;
  // Ids read at opening: a few screens of a grid.
  static constexpr size_t kHeadKeys = 4096;
  // Within a read transaction a walk reads its next window on a thread of its
  // own while the current one is used: the first window of such a walk is
  // this small, so that the use starts at once, and each next one twice as
  // large, up to kWindowRows.
  static constexpr size_t kFirstAheadRows = 8192;
  // Windows this process has taken from the reading ahead.
  static uint64_t WindowsReadAhead();

  // Counted the first time it is asked for.
  size_t Count() const override;
  bool Empty() const override { return m_keys.Empty(); }
  const Row& RowAt(size_t pos) override;
  int64_t KeyAt(size_t pos) const override {
    Need(pos + 1);
    return m_keys.At(pos);
  }
  std::optional<size_t> Find(int64_t key, size_t hint) const override;
  void Reload() override;
  void ReadAllKeys() override { Need(SIZE_MAX); }
  void StopReadingAhead() override;
  void InsertKey(size_t pos, int64_t key) override;
  void EraseKey(size_t pos) override;
  void Invalidate() override;

 private:
  struct Page {
    size_t number = SIZE_MAX;
    std::vector<Row> rows;
    uint64_t used = 0;
  };
  // Makes sure the first `keys` ids are read.
  void Need(size_t keys) const {
    if (keys > m_keys.Size() && !m_complete) ReadRest();
  }
  // Reads the ids after those read at opening. Should the table have changed
  // meanwhile (another program), a count already given holds until the next
  // reload: ids beyond it wait, missing ones read as empty rows.
  void ReadRest() const;
  Page& Load(size_t number);
  void LoadWindow(size_t start);
  const Row& WindowRow(size_t pos);

  // The packed window: each row's values one after the other, in blocks of
  // 1 MB that never move (no copy as the window fills).
  struct Window {
    size_t start = 0, count = 0;
    std::vector<std::string> blocks;
    std::vector<uint64_t> offsets;  // block << 32 | offset; UINT64_MAX for none
  };
  // Reads the rows of ids through fetch (the window statement) into window,
  // filling the blocks of spare first; stops with false when stop turns true.
  static bool ReadWindow(Statement& fetch, int columns, const std::vector<int64_t>& ids,
                         std::vector<std::string> spare, Window& window,
                         const std::atomic<bool>* stop = nullptr);
  class ReadAhead;

  sqlite3* m_db;
  std::string m_fileName;
  KeysetQueries m_queries;
  Binder m_binder;
  Statement m_fetch;
  Statement m_fetchWindow;
  int m_columns;
  mutable Keyset m_keys;
  mutable bool m_complete = false;
  static constexpr size_t kNotCounted = SIZE_MAX;
  mutable size_t m_count = 0;
  std::vector<Page> m_pages;
  Page* m_last = nullptr;
  uint64_t m_clock = 0;
  std::vector<int64_t> m_ids;
  std::vector<std::pair<int64_t, size_t>> m_order;
  size_t m_lastPage = SIZE_MAX;
  int m_forwardPages = 0;
  Window m_window;
  std::unique_ptr<ReadAhead> m_ahead;
  bool m_aheadFailed = false;
  Row m_windowRow;
  size_t m_windowRowPos = SIZE_MAX;
};

class MaterializedSource : public RowSource {
 public:
  explicit MaterializedSource(std::vector<Row> rows) : m_rows(std::move(rows)) {}
  size_t Count() const override { return m_rows.size(); }
  const Row& RowAt(size_t pos) override { return m_rows[pos]; }
  int64_t KeyAt(size_t pos) const override { return static_cast<int64_t>(pos); }
  std::optional<size_t> Find(int64_t key, size_t) const override {
    if (key >= 0 && static_cast<size_t>(key) < m_rows.size()) return static_cast<size_t>(key);
    return std::nullopt;
  }
  void Reload() override {}
  void InsertKey(size_t, int64_t) override {}
  void EraseKey(size_t) override {}
  void Invalidate() override {}

 private:
  std::vector<Row> m_rows;
};

}  // namespace kvn::db
