#include "export/xls/shared_strings.h"

#include <algorithm>
#include <array>
#include <functional>

#include "export/xls/biff_stream.h"
#include "export/xls/style_records.h"
#include "platform/codepage.h"
#include "platform/endian.h"

namespace kvn::exporting {

uint32_t SharedStringTable::Add(std::string_view text) {
  ++m_textCells;
  // At most half full: probes stay short.
  if (2 * (m_strings.size() + 1) > m_slots.size()) Grow();
  const size_t hash = std::hash<std::string_view>()(text);
  const auto high = static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32);
  const size_t mask = m_slots.size() - 1;
  size_t at = hash & mask;
  for (; m_slots[at].index != 0; at = (at + 1) & mask)
    if (m_slots[at].hash == high && m_strings[m_slots[at].index - 1] == text)
      return m_slots[at].index - 1;
  const auto index = static_cast<uint32_t>(m_strings.size());
  m_strings.push_back(Keep(text));
  m_hashes.push_back(hash);
  m_units.push_back(static_cast<uint32_t>(XlsUnitCount(text)));
  m_slots[at] = {index + 1, high};
  return index;
}

void SharedStringTable::Grow() {
  Bulk<Slot> slots(std::max<size_t>(1 << 12, 2 * m_slots.size()));
  const size_t mask = slots.size() - 1;
  // Each text's hash is the one kept: long texts are not read again.
  for (uint32_t i = 0; i < m_strings.size(); ++i) {
    const size_t hash = m_hashes[i];
    size_t at = hash & mask;
    while (slots[at].index != 0) at = (at + 1) & mask;
    slots[at] = {i + 1, static_cast<uint32_t>(static_cast<uint64_t>(hash) >> 32)};
  }
  m_slots = std::move(slots);
}

std::string_view SharedStringTable::Keep(std::string_view text) {
  constexpr size_t kBlock = platform::BulkAllocator<char>::kHugePage;
  if (text.size() > m_blockFree) {
    const size_t size = std::max(kBlock, text.size());
    std::unique_ptr<char[], FreeBlock> block(platform::BulkAllocator<char>().allocate(size),
                                             FreeBlock{size});
    m_blockAt = block.get();
    m_blocks.push_back(std::move(block));
    m_blockFree = size;
  }
  std::copy(text.begin(), text.end(), m_blockAt);
  std::string_view kept(m_blockAt, text.size());
  m_blockAt += text.size();
  m_blockFree -= text.size();
  return kept;
}

void SharedStringTable::Clear() {
  m_slots.clear();
  m_strings.clear();
  m_hashes.clear();
  m_units.clear();
  m_blocks.clear();
  m_blockFree = 0;
  m_blockAt = nullptr;
  m_textCells = 0;
}

template <class Out>
void SharedStringTable::Lay(Out& out) const {
  size_t body = 0;
  auto open = [&](uint16_t number) {
    out.Open(number);
    body = 0;
  };
  auto next = [&] {
    out.Close(body);
    open(kRecContinue);
  };
  auto room = [&] { return kMaxRecordBody - body; };

  open(kRecSst);
  out.Word32(m_textCells);
  out.Word32(static_cast<uint32_t>(m_strings.size()));
  body = 8;
  for (size_t i = 0; i < m_strings.size(); ++i) {
    const size_t count = m_units[i];
    const size_t entry = 3 + 2 * count;
    if (entry > room() && entry <= kMaxRecordBody) next();
    if (entry <= room()) {
      out.Entry(count);
      out.Text(m_strings[i]);
      body += entry;
      continue;
    }
    // A text longer than a record: the header and the first characters where
    // they fit, then the rest in the next records, each opened by the option
    // byte; no split falls inside a character (nor between the two halves of
    // a pair).
    const std::u16string units = XlsUnits(m_strings[i]);
    std::u16string_view s = units;
    const auto fitting = [&s](size_t n) {
      return n > 0 && n < s.size() && s[n - 1] >= 0xD800 && s[n - 1] <= 0xDBFF ? n - 1 : n;
    };
    if (room() < 5) next();
    out.Entry(count);
    body += 3;
    size_t n = fitting(room() / 2);
    out.Units(s.substr(0, n));
    body += 2 * n;
    s.remove_prefix(n);
    while (!s.empty()) {
      next();
      out.Byte(0x01);
      body += 1;
      n = fitting(std::min(s.size(), room() / 2));
      out.Units(s.substr(0, n));
      body += 2 * n;
      s.remove_prefix(n);
    }
  }
  out.Close(body);
}

namespace {

// Adds up the records' lengths.
struct SizeOut {
  size_t size = 0;
  void Open(uint16_t) {}
  void Word32(uint32_t) {}
  void Entry(size_t) {}
  void Text(std::string_view) {}
  void Units(std::u16string_view) {}
  void Byte(uint8_t) {}
  void Close(size_t body) { size += 4 + body; }
};

// Encodes the records into a buffer handed on whenever the next record might
// not fit: a record is always whole in the buffer, so that its length is
// written in its header when it closes.
class BufferOut {
 public:
  explicit BufferOut(const std::function<void(std::string_view)>& sink)
      : m_sink(sink), m_buffer(kPiece + 4 + kMaxRecordBody) {}
  void Open(uint16_t number) {
    if (m_buffer.size() - m_at < 4 + kMaxRecordBody) Flush();
    m_header = m_at;
    platform::PutLE16(m_buffer.data() + m_at, number);
    m_at += 4;
  }
  void Word32(uint32_t v) {
    platform::PutLE32(m_buffer.data() + m_at, v);
    m_at += 4;
  }
  void Entry(size_t count) {
    platform::PutLE16(m_buffer.data() + m_at, static_cast<uint16_t>(count));
    m_buffer[m_at + 2] = 0x01;
    m_at += 3;
  }
  void Text(std::string_view text) { m_at += PutXlsUnits(text, m_buffer.data() + m_at); }
  void Units(std::u16string_view s) {
    for (char16_t u : s) {
      platform::PutLE16(m_buffer.data() + m_at, static_cast<uint16_t>(u));
      m_at += 2;
    }
  }
  void Byte(uint8_t b) { m_buffer[m_at++] = b; }
  void Close(size_t body) {
    platform::PutLE16(m_buffer.data() + m_header + 2, static_cast<uint16_t>(body));
  }
  void Flush() {
    if (m_at > 0) m_sink(std::string_view(reinterpret_cast<const char*>(m_buffer.data()), m_at));
    m_at = 0;
  }

 private:
  static constexpr size_t kPiece = 256 << 10;
  const std::function<void(std::string_view)>& m_sink;
  std::vector<uint8_t> m_buffer;
  size_t m_at = 0;
  size_t m_header = 0;
};

}  // namespace

size_t SharedStringTable::BlockSize() const {
  SizeOut out;
  Lay(out);
  return out.size;
}

void SharedStringTable::WriteBlock(const std::function<void(std::string_view)>& sink) const {
  BufferOut out(sink);
  Lay(out);
  out.Flush();
}

std::string SharedStringTable::Block() const {
  std::string block;
  block.reserve(BlockSize());
  WriteBlock([&block](std::string_view piece) { block += piece; });
  return block;
}

}  // namespace kvn::exporting
