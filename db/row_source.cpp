#include "db/row_source.h"

#include <sqlite3.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <future>
#include <system_error>

#include "db/connection.h"
#include "db/title_key.h"

namespace kvn::db {

namespace {
constexpr size_t kCachedPages = 8;
}

void ReadColumnValue(sqlite3_stmt* stmt, int column, Value& v) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      v.kind = Value::Kind::Integer;
      v.i = sqlite3_column_int64(stmt, column);
      break;
    case SQLITE_FLOAT:
      v.kind = Value::Kind::Float;
      v.f = sqlite3_column_double(stmt, column);
      break;
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      v.kind = Value::Kind::Text;
      v.s.assign(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column)));
      break;
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      int n = sqlite3_column_bytes(stmt, column);
      v.kind = Value::Kind::Blob;
      if (p)
        v.s.assign(p, static_cast<size_t>(n));
      else
        v.s.clear();
      break;
    }
    default:
      v.kind = Value::Kind::Null;
      break;
  }
}

Value ColumnValue(sqlite3_stmt* stmt, int column) {
  switch (sqlite3_column_type(stmt, column)) {
    case SQLITE_INTEGER:
      return Value::Integer(sqlite3_column_int64(stmt, column));
    case SQLITE_FLOAT:
      return Value::Float(sqlite3_column_double(stmt, column));
    case SQLITE_TEXT: {
      const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
      return Value::Text(std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt, column))));
    }
    case SQLITE_BLOB: {
      const auto* p = static_cast<const char*>(sqlite3_column_blob(stmt, column));
      int n = sqlite3_column_bytes(stmt, column);
      return Value::Blob(p ? std::string(p, static_cast<size_t>(n)) : std::string());
    }
    default:
      return Value::Null();
  }
}

namespace {

std::string InList() {
  std::string list = "(";
  for (size_t i = 0; i < KeysetSource::kPageRows; ++i) list += i ? ",?" : "?";
  return list + ")";
}

// Packed values: a kind byte, then 8 bytes for numbers or a 4-byte length and
// the bytes for texts and blobs.
void Pack(std::string& arena, sqlite3_stmt* stmt, int column) {
  int type = sqlite3_column_type(stmt, column);
  arena += static_cast<char>(type);
  switch (type) {
    case SQLITE_INTEGER: {
      int64_t v = sqlite3_column_int64(stmt, column);
      arena.append(reinterpret_cast<const char*>(&v), sizeof v);
      break;
    }
    case SQLITE_FLOAT: {
      double v = sqlite3_column_double(stmt, column);
      arena.append(reinterpret_cast<const char*>(&v), sizeof v);
      break;
    }
    case SQLITE_TEXT:
    case SQLITE_BLOB: {
      const char* p = type == SQLITE_TEXT
                          ? reinterpret_cast<const char*>(sqlite3_column_text(stmt, column))
                          : static_cast<const char*>(sqlite3_column_blob(stmt, column));
      uint32_t n = static_cast<uint32_t>(sqlite3_column_bytes(stmt, column));
      arena.append(reinterpret_cast<const char*>(&n), sizeof n);
      if (n) arena.append(p, n);
      break;
    }
    default:
      break;
  }
}

}  // namespace

KeysetSource::KeysetSource(sqlite3* db, std::string fileName, KeysetQueries queries, Binder binder,
                           const std::string& selectSql, int columns)
    : m_db(db),
      m_fileName(std::move(fileName)),
      m_queries(std::move(queries)),
      m_binder(std::move(binder)),
      m_fetch(db, selectSql + " WHERE rowid IN " + InList(), m_fileName),
      m_fetchWindow(db, selectSql + " WHERE rowid IN (SELECT value FROM json_each(?1))",
                    m_fileName),
      m_columns(columns) {
  if (m_queries.count.empty()) m_queries.count = "SELECT count(*) FROM (" + m_queries.keys + ")";
  Reload();
}

namespace {
// Stands for an id that was there when the rows were counted and is gone
// when the rest is read: no row has it, so its row reads as empty.
constexpr int64_t kMissingKey = INT64_MIN;
}  // namespace

void KeysetSource::Reload() {
  Invalidate();
  m_keys = Keyset();
  m_complete = false;
  m_count = kNotCounted;
  if (m_queries.sortKeys && m_queries.head.empty()) {
    ReadRest();
    return;
  }
  // The first ids, in order, and whether there are more.
  Statement head(m_db, m_queries.sortKeys ? m_queries.head : m_queries.keys, m_fileName);
  if (m_binder) m_binder(head);
  bool more = true;
  while (m_keys.Size() < kHeadKeys && (more = head.Step())) m_keys.Append(head.ColumnInt(0));
  if (more) more = head.Step();
  if (!more) {
    m_complete = true;
    m_count = m_keys.Size();
  }
}

size_t KeysetSource::Count() const {
  if (m_count == kNotCounted) {
    Statement count(m_db, m_queries.count, m_fileName);
    if (m_binder) m_binder(count);
    const int64_t n = count.Step() ? count.ColumnInt(0) : 0;
    // The first ids were read, and there were more.
    m_count = std::max(static_cast<size_t>(std::max<int64_t>(n, 0)), m_keys.Size() + 1);
  }
  return m_count;
}

void KeysetSource::ReadRest() const {
  Statement keys(m_db, m_queries.keys, m_fileName);
  if (m_binder) m_binder(keys);
  const size_t have = m_keys.Size();
  if (m_queries.sortKeys) {
    std::vector<int64_t> ids;
    while (keys.Step()) ids.push_back(keys.ColumnInt(0));
    std::sort(ids.begin(), ids.end());
    const size_t end = std::min(ids.size(), m_count);
    for (size_t i = have; i < end; ++i) m_keys.Append(ids[i]);
  } else {
    for (size_t skipped = 0; skipped < have && keys.Step(); ++skipped) {
    }
    while (m_keys.Size() < m_count && keys.Step()) m_keys.Append(keys.ColumnInt(0));
  }
  if (m_count == kNotCounted) m_count = m_keys.Size();
  while (m_keys.Size() < m_count) m_keys.Append(kMissingKey);
  m_complete = true;
}

std::optional<size_t> KeysetSource::Find(int64_t key, size_t hint) const {
  if (auto pos = m_keys.Find(key, hint)) return pos;
  if (m_complete) return std::nullopt;
  ReadRest();
  return m_keys.Find(key, hint);
}

namespace {

// What the main connection reads now: valid while it stays in the same read
// transaction, in which nothing was written.
struct ReadState {
  unsigned dataVersion = 0;
  int64_t changes = 0;
  bool operator==(const ReadState&) const = default;
};

// The state of a read transaction the connection holds, or none: outside one
// (or within a write) another connection may not see the same rows.
std::optional<ReadState> CurrentReadState(sqlite3* db) {
  if (sqlite3_txn_state(db, "main") != SQLITE_TXN_READ) return std::nullopt;
  ReadState state;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_DATA_VERSION, &state.dataVersion) != SQLITE_OK)
    return std::nullopt;
  state.changes = sqlite3_total_changes64(db);
  return state;
}

}  // namespace

// The window after the current one, read by a connection of its own on a
// thread of its own. Its reads see what the main connection sees: with a
// rollback journal the main connection's read transaction holds the shared
// lock that keeps every writer from committing. The reading starts within that
// transaction; should the main connection have ended it and seen a commit (its
// data version moved) or written itself by the time the window is wanted, the
// window is dropped and read again on the main connection.
class KeysetSource::ReadAhead {
 public:
  // Nullptr when the file cannot be opened a second time.
  static std::unique_ptr<ReadAhead> Open(const char* path, std::string fetchSql, int columns) {
    auto connection = std::make_unique<Connection>(path, Connection::Mode::ReadOnlyOneThread);
    if (!connection->IsOpen()) return nullptr;
    try {
      // With a write-ahead log a writer commits while the main connection
      // reads, and this one could see it: no reading ahead then.
      if (connection->JournalMode() == "wal") return nullptr;
    } catch (const std::exception&) {
      return nullptr;
    }
    // No busy timeout: a busy file fails at once (no waiting behind a writer
    // that waits for the main connection) and the window is read on the main
    // connection instead.
    sqlite3_busy_timeout(connection->Handle(), 0);
    RegisterTitleFunctions(connection->Handle());
    return std::unique_ptr<ReadAhead>(
        new ReadAhead(std::move(connection), std::move(fetchSql), columns));
  }
  ~ReadAhead() {
    Cancel();
    m_fetch = Statement();
  }
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  void Start(size_t start, std::vector<int64_t> ids, std::vector<std::string> spare,
             ReadState state) {
    Cancel();
    m_start = start;
    m_state = state;
    m_stop = false;
    m_pending = std::async(std::launch::async, [this, start, ids = std::move(ids),
                                                spare = std::move(spare)]() mutable {
      if (!m_fetch) m_fetch = Statement(m_db, m_sql);
      Window window;
      if (!ReadWindow(m_fetch, m_columns, ids, std::move(spare), window, &m_stop)) return Window();
      window.start = start;
      return window;
    });
  }

  // The window read for start, when one was and the main connection still
  // reads what it read then. Throws what the reading threw.
  bool Take(size_t start, const ReadState& now, Window& window) {
    if (!m_pending.valid()) return false;
    if (start != m_start || !(now == m_state)) {
      Cancel();
      return false;
    }
    window = m_pending.get();
    return true;
  }

  // Stops the reading under way, if any, and drops its window.
  void Cancel() noexcept {
    if (!m_pending.valid()) return;
    m_stop = true;
    sqlite3_interrupt(m_db);
    m_pending.wait();
    try {
      m_pending.get();
    } catch (...) {  // dropped with its window
    }
  }

 private:
  ReadAhead(std::unique_ptr<Connection> connection, std::string sql, int columns)
      : m_connection(std::move(connection)),
        m_db(m_connection->Handle()),
        m_sql(std::move(sql)),
        m_columns(columns) {}

  std::unique_ptr<Connection> m_connection;
  sqlite3* m_db;
  std::string m_sql;
  int m_columns;
  Statement m_fetch;
  std::future<Window> m_pending;
  size_t m_start = 0;
  ReadState m_state;
  std::atomic<bool> m_stop = false;
};

KeysetSource::~KeysetSource() = default;

namespace {
std::atomic<uint64_t> windowsReadAhead{0};
}

uint64_t KeysetSource::WindowsReadAhead() {
  return windowsReadAhead.load();
}

void KeysetSource::StopReadingAhead() {
  if (m_ahead) m_ahead->Cancel();
}

void KeysetSource::Invalidate() {
  StopReadingAhead();
  m_aheadFailed = false;  // rows read again: the next walk may read ahead again
  m_pages.clear();
  m_last = nullptr;
  m_window = Window();
  m_windowRowPos = SIZE_MAX;
  m_lastPage = SIZE_MAX;
  m_forwardPages = 0;
}

bool KeysetSource::ReadWindow(Statement& fetch, int columns, const std::vector<int64_t>& ids,
                              std::vector<std::string> spare, Window& window,
                              const std::atomic<bool>* stop) {
  for (auto& block : spare) block.clear();
  std::reverse(spare.begin(), spare.end());
  const size_t n = ids.size();
  std::vector<std::pair<int64_t, size_t>> order;
  order.reserve(n);
  for (size_t i = 0; i < n; ++i) order.emplace_back(ids[i], i);
  std::sort(order.begin(), order.end());
  std::string json(1, '[');
  char buf[24];
  for (size_t i = 0; i < n; ++i) {
    if (i) json += ',';
    auto r = std::to_chars(buf, buf + sizeof buf, order[i].first);
    json.append(buf, r.ptr);
  }
  json += ']';
  // Rows arrive in row-id order: packed as they come, placed by offset.
  constexpr size_t kBlock = size_t{1} << 20;
  std::vector<uint64_t> offsets(n, UINT64_MAX);
  std::vector<std::string> blocks;
  std::string row;
  sqlite3_bind_text(fetch.Get(), 1, json.data(), static_cast<int>(json.size()), SQLITE_STATIC);
  sqlite3_stmt* stmt = fetch.Get();
  size_t next = 0;
  try {
    while (fetch.Step()) {
      if (stop && stop->load(std::memory_order_relaxed)) {
        fetch.Reset();
        return false;
      }
      int64_t id = sqlite3_column_int64(stmt, 0);
      while (next < n && order[next].first < id) ++next;
      if (next >= n || order[next].first != id) continue;
      row.clear();
      for (int c = 0; c < columns; ++c) Pack(row, stmt, c + 1);
      if (blocks.empty() || blocks.back().size() + row.size() > blocks.back().capacity()) {
        if (!spare.empty() && spare.back().capacity() >= row.size()) {
          blocks.push_back(std::move(spare.back()));
          spare.pop_back();
        } else {
          blocks.emplace_back();
          blocks.back().reserve(std::max(kBlock, row.size()));
        }
      }
      std::string& block = blocks.back();
      offsets[order[next].second] = (static_cast<uint64_t>(blocks.size() - 1) << 32) | block.size();
      block += row;
      ++next;
    }
  } catch (...) {
    fetch.Reset();
    throw;
  }
  fetch.Reset();
  window.count = n;
  window.blocks = std::move(blocks);
  window.offsets = std::move(offsets);
  return true;
}

void KeysetSource::LoadWindow(size_t start) {
  // The blocks of the previous window are filled again: memory the process
  // already has, instead of fresh pages for every window of a long walk.
  std::vector<std::string> spare = std::move(m_window.blocks);
  m_window = Window();
  m_windowRowPos = SIZE_MAX;
  std::optional<ReadState> state;
  const char* path = nullptr;
  if (!m_aheadFailed) {
    state = CurrentReadState(m_db);
    path = sqlite3_db_filename(m_db, "main");
    if (!path || !*path) state.reset();  // a database in memory has no second reader
  }
  bool read = false;
  if (state && m_ahead) {
    try {
      read = m_ahead->Take(start, *state, m_window);
      if (read) ++windowsReadAhead;
    } catch (const std::exception&) {
      // Whatever kept the other connection from reading (a writer waiting for
      // the lock, a statement it cannot run) ends the reading ahead: this
      // window and the next ones are read here.
      m_ahead.reset();
      m_aheadFailed = true;
      state.reset();
    }
  }
  if (!read) {
    m_window = Window();
    const size_t rows = state ? kFirstAheadRows : kWindowRows;
    Need(start + rows);
    m_keys.Slice(start, rows, m_ids);
    ReadWindow(m_fetchWindow, m_columns, m_ids, std::move(spare), m_window);
    spare.clear();
    m_window.start = start;
  }
  const size_t next = start + m_window.count;
  if (!state || next >= Count()) return;
  const size_t rows = std::min(std::max(m_window.count * 2, kFirstAheadRows), kWindowRows);
  Need(next + rows);
  std::vector<int64_t> ids;
  m_keys.Slice(next, rows, ids);
  if (!m_ahead) m_ahead = ReadAhead::Open(path, sqlite3_sql(m_fetchWindow.Get()), m_columns);
  if (!m_ahead) {
    m_aheadFailed = true;
    return;
  }
  try {
    m_ahead->Start(next, std::move(ids), std::move(spare), *state);
  } catch (const std::system_error&) {  // no thread to be had: read here
    m_ahead.reset();
    m_aheadFailed = true;
  }
}

const Row& KeysetSource::WindowRow(size_t pos) {
  if (m_windowRowPos == pos) return m_windowRow;
  m_windowRow.resize(static_cast<size_t>(m_columns));
  uint64_t offset = m_window.offsets[pos - m_window.start];
  if (offset == UINT64_MAX) {  // a row gone meanwhile
    for (auto& v : m_windowRow) v.kind = Value::Kind::Null;
  } else {
    const char* p = m_window.blocks[offset >> 32].data() + (offset & 0xFFFFFFFFu);
    for (auto& v : m_windowRow) {
      int type = static_cast<unsigned char>(*p++);
      switch (type) {
        case SQLITE_INTEGER:
          v.kind = Value::Kind::Integer;
          std::memcpy(&v.i, p, sizeof v.i);
          p += sizeof v.i;
          break;
        case SQLITE_FLOAT:
          v.kind = Value::Kind::Float;
          std::memcpy(&v.f, p, sizeof v.f);
          p += sizeof v.f;
          break;
        case SQLITE_TEXT:
        case SQLITE_BLOB: {
          uint32_t len;
          std::memcpy(&len, p, sizeof len);
          p += sizeof len;
          v.kind = type == SQLITE_TEXT ? Value::Kind::Text : Value::Kind::Blob;
          v.s.assign(p, len);
          p += len;
          break;
        }
        default:
          v.kind = Value::Kind::Null;
          break;
      }
    }
  }
  m_windowRowPos = pos;
  return m_windowRow;
}

void KeysetSource::InsertKey(size_t pos, int64_t key) {
  Need(SIZE_MAX);
  m_keys.Insert(pos, key);
  ++m_count;
  Invalidate();
}

void KeysetSource::EraseKey(size_t pos) {
  Need(SIZE_MAX);
  m_keys.Erase(pos);
  --m_count;
  Invalidate();
}

KeysetSource::Page& KeysetSource::Load(size_t number) {
  for (auto& p : m_pages) {
    if (p.number == number) {
      p.used = ++m_clock;
      return p;
    }
  }
  Page* page;
  if (m_pages.size() < kCachedPages) {
    m_pages.emplace_back();
    page = &m_pages.back();
  } else {
    page = &*std::min_element(m_pages.begin(), m_pages.end(),
                              [](const Page& a, const Page& b) { return a.used < b.used; });
  }
  page->number = SIZE_MAX;
  Need((number + 1) * kPageRows);
  m_keys.Slice(number * kPageRows, kPageRows, m_ids);
  const size_t n = m_ids.size();
  // Values are overwritten in place so the strings keep their storage.
  page->rows.resize(n);
  for (auto& row : page->rows) {
    row.resize(static_cast<size_t>(m_columns));
    for (auto& v : row) v.kind = Value::Kind::Null;
  }

  // Rows come back in row-id order; match them to their slots.
  m_order.clear();
  for (size_t i = 0; i < n; ++i) m_order.emplace_back(m_ids[i], i);
  std::sort(m_order.begin(), m_order.end());
  for (size_t i = 0; i < kPageRows; ++i) {
    if (i < n)
      m_fetch.BindInt(static_cast<int>(i) + 1, m_ids[i]);
    else
      m_fetch.BindNull(static_cast<int>(i) + 1);
  }
  sqlite3_stmt* stmt = m_fetch.Get();
  try {
    while (m_fetch.Step()) {
      int64_t id = sqlite3_column_int64(stmt, 0);
      auto it = std::lower_bound(m_order.begin(), m_order.end(), std::make_pair(id, size_t{0}));
      for (; it != m_order.end() && it->first == id; ++it) {
        Row& row = page->rows[it->second];
        for (int c = 0; c < m_columns; ++c)
          ReadColumnValue(stmt, c + 1, row[static_cast<size_t>(c)]);
      }
    }
  } catch (...) {
    m_fetch.Reset();
    throw;
  }
  m_fetch.Reset();
  page->number = number;
  page->used = ++m_clock;
  return *page;
}

const Row& KeysetSource::RowAt(size_t pos) {
  if (m_window.count && pos >= m_window.start && pos < m_window.start + m_window.count)
    return WindowRow(pos);
  if (m_window.count && pos == m_window.start + m_window.count) {
    // The walk goes on past the window: the next window.
    LoadWindow(pos);
    return WindowRow(pos);
  }
  size_t number = pos / kPageRows;
  if (!m_last || m_last->number != number) {
    // Page after page forward: the walk goes on, read ahead in a window.
    m_forwardPages = number == m_lastPage + 1 ? m_forwardPages + 1 : 0;
    m_lastPage = number;
    if (m_forwardPages >= 2 && Count() - pos > kPageRows) {
      LoadWindow(pos);
      return WindowRow(pos);
    }
    m_last = &Load(number);
  }
  return m_last->rows[pos % kPageRows];
}

}  // namespace kvn::db
