// The compound document (structured storage) container around the workbook
// stream, produced with libgsf: a header, the allocation tables, the directory
// with its root entry and one stream, and the stream's sectors.
#pragma once

#include <functional>
#include <string_view>

#include "platform/stream.h"

namespace kvn::exporting {

using ByteSink = std::function<void(std::string_view)>;

// Writes a compound file whose root storage holds one stream, `streamName`,
// to `out` from its current position; the stream's bytes are those that
// `produce` hands to the sink it is given, one piece after the other. Throws
// kvn::Error when the container cannot be built or `out` refuses the bytes.
void WriteCompoundFile(platform::Stream& out, std::string_view streamName,
                       const std::function<void(const ByteSink&)>& produce);

}  // namespace kvn::exporting
