// The keyset cursor: its chunked id list against a plain vector, a table's
// order after many writes against the order SQLite itself gives, and tables
// larger than the ids read at opening, and walks that read ahead.
#include "db/keyset.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <random>

#include "db/query.h"
#include "db/row_source.h"
#include "db/table.h"
#include "db/title_key.h"
#include "tests/support/catalogue_fixture.h"
#include "tests/support/temp_dir.h"

namespace kvn::db {
namespace {

TEST(Keyset, MatchesAPlainVectorUnderRandomEdits) {
  std::mt19937 rng(7);
  Keyset keys;
  std::vector<int64_t> model;
  for (int i = 0; i < 20000; ++i) keys.Append(i), model.push_back(i);
  for (int step = 0; step < 20000; ++step) {
    if (model.empty() || rng() % 3) {
      size_t pos = rng() % (model.size() + 1);
      keys.Insert(pos, 100000 + step);
      model.insert(model.begin() + static_cast<ptrdiff_t>(pos), 100000 + step);
    } else {
      size_t pos = rng() % model.size();
      keys.Erase(pos);
      model.erase(model.begin() + static_cast<ptrdiff_t>(pos));
    }
  }
  ASSERT_EQ(keys.Size(), model.size());
  for (size_t i = 0; i < model.size(); i += 7) ASSERT_EQ(keys.At(i), model[i]) << i;
  std::vector<int64_t> slice;
  keys.Slice(4000, 9000, slice);
  EXPECT_TRUE(std::equal(slice.begin(), slice.end(), model.begin() + 4000));
  EXPECT_EQ(keys.Find(model[12345], 0), 12345u);
  EXPECT_EQ(keys.Find(-1), std::nullopt);
}

TEST(Keyset, TableOrderAfterWritesIsTheEngineOrder) {
  test::TempDir dir;
  std::mt19937 rng(11);
  const char* words[] = {"amour", "Amour", "AMOUR", "été", "Été", "zèbre", "Zoo", "", "a", "b"};
  std::vector<test::Film> films;
  for (int i = 0; i < 3000; ++i) {
    test::Film f;
    f.titre = std::string(words[rng() % 10]) + (rng() % 2 ? std::to_string(rng() % 50) : "");
    films.push_back(f);
  }
  test::MakeCatalogue(dir.Path(), 3, films);
  Database db(dir.Path());
  Table t(db);
  t.SetTableName("Video");
  t.SetIndexName("idTitre");
  t.Open();
  for (int i = 0; i < 300; ++i) {
    t.SetRecNo(1 + static_cast<int64_t>(rng() % static_cast<uint32_t>(t.RecordCount())));
    switch (rng() % 3) {
      case 0:
        t.Insert();
        t.FieldByName("Titre").SetText(std::string(words[rng() % 10]) + "x");
        t.Post();
        break;
      case 1:
        t.Edit();
        if (rng() % 4 == 0)
          t.FieldByName("Titre").Clear();
        else
          t.FieldByName("Titre").SetText(words[rng() % 10]);
        t.Post();
        break;
      default:
        t.Delete();
        break;
    }
  }
  std::vector<std::string> ours;
  for (int64_t pos = 0; pos < t.RecordCount(); ++pos) ours.push_back(t.TextAt(pos, 0));
  // The engine's own order: the key table its triggers kept, by its index.
  std::vector<std::string> engine =
      test::SqlRows(dir.Path(), "SELECT id FROM video_cle ORDER BY cle, id");
  EXPECT_EQ(ours, engine);
  EXPECT_EQ(test::SqlRows(dir.Path(), "SELECT count(*) FROM video_cle"),
            test::SqlRows(dir.Path(), "SELECT count(*) FROM video"));
}

// Opening reads the first ids only: every position, a bookmark, a new film and
// another program's writes must still reach the ids beyond them.
TEST(Keyset, LargeTablesReadTheirOtherIdsWhenNeeded) {
  test::TempDir dir;
  const size_t n = KeysetSource::kHeadKeys + 1500;
  std::mt19937 rng(5);
  std::vector<test::Film> films(n);
  for (auto& f : films) f.titre = (rng() % 2 ? "été " : "Ete ") + std::to_string(rng() % 9000);
  test::MakeCatalogue(dir.Path(), 3, films);
  Database db(dir.Path());
  const std::string titleOrder = "SELECT id FROM video_cle ORDER BY cle, id";
  const std::string rowIdOrder = "SELECT rowid FROM video ORDER BY rowid";
  // A table by an index (none: in row-id order).
  auto table = [&db](const char* name, const char* index) {
    return [&db, name, index]() -> std::unique_ptr<DataSet> {
      auto t = std::make_unique<Table>(db);
      t->SetTableName(name);
      if (index) t->SetIndexName(index);
      t->Open();
      return t;
    };
  };
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DataSet>()> open;
    const std::string& order;
    bool editable;
  } cases[] = {
      {"table by title", table("Video", "idTitre"), titleOrder, true},
      {"table by row id", table("video.DB", nullptr), rowIdOrder, true},
      {"query by title",
       [&] {
         auto q = std::make_unique<Query>(db);
         q->SetSQL(WithFrenchTitles("Select * from video order by Titre"));
         q->Open();
         return q;
       },
       titleOrder, false},
  };
  auto ids = [](DataSet& set) {
    std::vector<std::string> out;
    for (int64_t pos = 0; pos < set.RecordCount(); ++pos) out.push_back(set.TextAt(pos, 0));
    return out;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> engine = test::SqlRows(dir.Path(), c.order);
    ASSERT_EQ(engine.size(), n);
    {
      auto set = c.open();
      EXPECT_EQ(set->RecordCount(), static_cast<int64_t>(n));
      EXPECT_EQ(set->TextAt(static_cast<int64_t>(n) - 1, 0), engine.back());
      EXPECT_EQ(ids(*set), engine);
    }
    {
      auto set = c.open();
      set->Last();
      const Bookmark last = set->GetBookmark();
      set->Refresh();
      set->GotoBookmark(last);
      EXPECT_EQ(set->RecNo(), static_cast<int64_t>(n));
      EXPECT_EQ(set->FieldByIndex(0).AsString(), engine.back());
    }
    if (c.editable) {
      // The first film renamed to sort last: it leaves the first ids.
      auto renamed = c.open();
      renamed->Edit();
      renamed->FieldByName("Titre").SetText("zzz renommé");
      renamed->Post();
      EXPECT_EQ(ids(*renamed), test::SqlRows(dir.Path(), c.order));
    }
    if (c.editable) {
      auto set = c.open();
      set->Insert();
      set->FieldByName("Titre").SetText("Été 4500");
      set->Post();
      set->SetRecNo(static_cast<int64_t>(n) - 10);
      set->Delete();
      const std::vector<std::string> after = test::SqlRows(dir.Path(), c.order);
      EXPECT_EQ(after.size(), n);
      EXPECT_EQ(ids(*set), after);
      engine = after;
    }
    {
      // Another program deletes the last film, then adds two, while only the
      // first ids are read: the count given stands until the next reload.
      auto set = c.open();
      ASSERT_EQ(set->RecordCount(), static_cast<int64_t>(n));
      Database other(dir.Path());
      other.ExecSQL("DELETE FROM video WHERE rowid = " + engine.back());
      std::vector<std::string> seen = ids(*set);
      engine.pop_back();
      ASSERT_EQ(seen.size(), n);
      EXPECT_EQ(seen.back(), "");
      seen.pop_back();
      EXPECT_EQ(seen, engine);
      set->Refresh();
      ASSERT_EQ(set->RecordCount(), static_cast<int64_t>(n) - 1);
      other.ExecSQL("INSERT INTO video (Titre) VALUES ('zzz'), ('ZZZ')");
      EXPECT_EQ(ids(*set), engine);
      set->Refresh();
      EXPECT_EQ(ids(*set), test::SqlRows(dir.Path(), c.order));
      other.ExecSQL("DELETE FROM video WHERE Titre IN ('zzz', 'ZZZ')");
      engine = test::SqlRows(dir.Path(), c.order);
      ASSERT_EQ(engine.size(), n - 1);
      other.ExecSQL("INSERT INTO video (Titre) VALUES ('zz')");
      engine = test::SqlRows(dir.Path(), c.order);
    }
  }
}

// Within a read transaction a walk reads its next rows on a second connection
// while it uses the current ones. It must give every field of every row, in
// order, as the walk outside a transaction does (all on one connection), also
// when it turns back, and when a writer waiting for the lock keeps the second
// connection from reading.
TEST(Keyset, AWalkReadAheadGivesWhatAPlainWalkGives) {
  test::TempDir dir;
  test::MakeCatalogue(dir.Path(), 3);
  // Windows of 8192, 16384, 32768 and 65536 rows (after the first pages).
  const int n = static_cast<int>(KeysetSource::kFirstAheadRows) * 8 + 321;
  test::AddRealisticFilms(dir.Path(), n);
  Database db(dir.Path());
  struct Case {
    const char* name;
    std::function<std::unique_ptr<DataSet>()> open;
  } cases[] = {
      {"table by title",
       [&db]() -> std::unique_ptr<DataSet> {
         auto t = std::make_unique<Table>(db);
         t->SetTableName("Video");
         t->SetIndexName("idTitre");
         t->Open();
         return t;
       }},
      {"query by title",
       [&db]() -> std::unique_ptr<DataSet> {
         auto q = std::make_unique<Query>(db);
         q->SetSQL(WithFrenchTitles("Select * from video order by Titre"));
         q->Open();
         return q;
       }},
  };
  // Every field of the rows from the current one on, one line per row.
  auto walk = [](DataSet& set, int64_t limit = INT64_MAX) {
    std::vector<std::string> rows;
    for (; !set.Eof() && static_cast<int64_t>(rows.size()) < limit; set.Next()) {
      std::string row;
      for (int f = 0; f < set.FieldCount(); ++f) row += set.FieldByIndex(f).AsString() + '|';
      rows.push_back(std::move(row));
    }
    return rows;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto plain = c.open();
    plain->First();
    const std::vector<std::string> expected = walk(*plain);
    ASSERT_EQ(expected.size(), static_cast<size_t>(n));
    {
      auto set = c.open();
      const uint64_t before = KeysetSource::WindowsReadAhead();
      Snapshot snapshot(*set);
      set->First();
      EXPECT_EQ(walk(*set), expected);
      EXPECT_GE(KeysetSource::WindowsReadAhead() - before, 2u);
      // Back to the start after half the rows, with a window read ahead.
      set->First();
      const std::vector<std::string> half = walk(*set, n / 2);
      EXPECT_TRUE(std::equal(half.begin(), half.end(), expected.begin()));
      set->First();
      EXPECT_EQ(walk(*set), expected);
    }
    {
      // Within the second window, a writer has written its row and waits for
      // the lock to commit: the second connection can no longer start reading
      // (the fourth window), and the walk reads on alone the rows of its own
      // transaction.
      auto set = c.open();
      {
        Snapshot snapshot(*set);
        set->First();
        std::vector<std::string> rows = walk(*set, KeysetSource::kFirstAheadRows + 1024);
        sqlite3* writer = nullptr;
        ASSERT_EQ(sqlite3_open((dir.Path() + "/video.DB").c_str(), &writer), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(writer, "BEGIN IMMEDIATE; INSERT INTO video (Titre) VALUES ('A')",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        EXPECT_EQ(sqlite3_exec(writer, "COMMIT", nullptr, nullptr, nullptr), SQLITE_BUSY);
        for (std::string& row : walk(*set)) rows.push_back(std::move(row));
        EXPECT_EQ(rows, expected);
        EXPECT_EQ(sqlite3_exec(writer, "ROLLBACK", nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(writer);
      }
      // The writer gone, the next walk of the same data set reads ahead again.
      const uint64_t before = KeysetSource::WindowsReadAhead();
      Snapshot snapshot(*set);
      set->First();
      EXPECT_EQ(walk(*set), expected);
      EXPECT_GE(KeysetSource::WindowsReadAhead() - before, 2u);
    }
  }
}

}  // namespace
}  // namespace kvn::db
