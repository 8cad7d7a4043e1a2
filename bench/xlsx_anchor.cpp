// The yardstick of bench/export_xls.sh: the films of a catalogue written by
// libxlsxwriter in its constant-memory mode, a caption row and then one row per
// film in title order, numbers as numbers and every other value as text.
// Usage: xlsx_anchor CATALOGUE.DB OUT.xlsx
#include <xlsxwriter.h>

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>

#include "db/connection.h"
#include "db/sqlite.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s CATALOGUE.DB OUT.xlsx\n", argv[0]);
    return 2;
  }
  try {
    kvn::db::Connection catalogue(argv[1], kvn::db::Connection::Mode::ReadOnly);
    if (!catalogue.IsOpen()) throw kvn::Error(catalogue.Message());
    kvn::db::Statement films(catalogue.Handle(), "select * from video order by Titre", argv[1]);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* book = workbook_new_opt(argv[2], &options);
    lxw_worksheet* sheet = book ? workbook_add_worksheet(book, "Films") : nullptr;
    if (!sheet) throw kvn::Error(std::string(argv[2]) + ": cannot create the workbook");
    // The engine ends every text it hands out with a zero byte.
    auto write = [&](lxw_row_t row, int c, std::string_view value) {
      worksheet_write_string(sheet, row, static_cast<lxw_col_t>(c), value.data(), nullptr);
    };
    kvn::db::Statement names(catalogue.Handle(), "select name from pragma_table_info('video')",
                             argv[1]);
    for (int c = 0; names.Step(); ++c) write(0, c, names.ColumnView(0));
    const int columns = films.ColumnCount();
    lxw_row_t row = 1;
    while (films.Step()) {
      for (int c = 0; c < columns; ++c) {
        if (films.ColumnIsNull(c)) continue;
        if (films.ColumnIsNumber(c))
          worksheet_write_number(sheet, row, static_cast<lxw_col_t>(c), films.ColumnDouble(c),
                                 nullptr);
        else
          write(row, c, films.ColumnView(c));
      }
      ++row;
    }
    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR)
      throw kvn::Error(std::string(argv[2]) + ": " + lxw_strerror(closed));
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return 1;
  }
  return 0;
}
