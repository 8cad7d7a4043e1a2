// The shared string table (SST, 0x00FC, and its CONTINUE records, 0x003C):
// every text cell refers to its text by index; each distinct text is stored
// once, in order of first use, as UTF-16LE.
//
//   SST body:       text cells u32, distinct texts u32, entries...
//   entry:          characters u16, option byte 0x01, UTF-16LE characters
//   CONTINUE body:  entries... (a text longer than one record goes on in the
//                   next record after an option byte 0x01)
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/bulk_allocator.h"

namespace kvn::exporting {

constexpr uint16_t kRecSst = 0x00FC;
constexpr uint16_t kRecContinue = 0x003C;

class SharedStringTable {
 public:
  // Counts one text cell and returns the index of its text (UTF-8);
  // texts are compared exactly, case included.
  uint32_t Add(std::string_view text);
  uint32_t TextCells() const { return m_textCells; }
  size_t UniqueCount() const { return m_strings.size(); }
  // The bytes of the SST record and its CONTINUE records (headers included),
  // each body at most 8224 bytes.
  size_t BlockSize() const;
  // Hands those records to `sink` in pieces of a few hundred kilobytes, each
  // valid during the call only: a table of millions of texts is encoded as it
  // is written, never held whole in memory.
  void WriteBlock(const std::function<void(std::string_view)>& sink) const;
  // The same records as one string.
  std::string Block() const;
  void Clear();

 private:
  // Cuts the table into records and hands each part to `out`: Open (a record
  // number), Word32, Entry (character count, then the option byte), Text (a
  // whole text), Units (part of a text), Byte, Close (the body's length).
  template <class Out>
  void Lay(Out& out) const;
  // Views of the texts, which are kept in large blocks: a workbook holds
  // hundreds of thousands of short texts.
  std::string_view Keep(std::string_view text);
  void Grow();
  // The texts' index by hash, open addressing: each slot holds a text's index
  // plus one (0: empty) and the high half of its hash, so that a lookup
  // reads one array and compares a text only when the hashes agree.
  struct Slot {
    uint32_t index = 0;
    uint32_t hash = 0;
  };
  // Tables of a workbook's size: filled once, kept in huge pages.
  template <class T>
  using Bulk = std::vector<T, platform::BulkAllocator<T>>;
  Bulk<Slot> m_slots;
  Bulk<std::string_view> m_strings;  // in index order
  Bulk<size_t> m_hashes;             // of each text, kept for growing
  Bulk<uint32_t> m_units;            // UTF-16 length of each text
  struct FreeBlock {
    size_t size;
    void operator()(char* p) const { platform::BulkAllocator<char>().deallocate(p, size); }
  };
  std::vector<std::unique_ptr<char[], FreeBlock>> m_blocks;
  size_t m_blockFree = 0;
  char* m_blockAt = nullptr;
  uint32_t m_textCells = 0;
};

}  // namespace kvn::exporting
