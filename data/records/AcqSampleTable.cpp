/*
 * Keeps its own copies of sample records and packs them as one image: total size, count, then the
 * records back to back. flatten and unflatten go through each record's own write and read.
 * unflatten appends, so records already present stay in front.
 */
#include "data/records/AcqSampleTable.h"

AcqSampleTable::AcqSampleTable(const AcqSampleTable& other) {
  for (unsigned i = 1; i <= other.GetCount(); ++i) Add(*other.Get(i));
}

int AcqSampleTable::Add(AcqSampleInfo& record) {
  records_.push_back(std::make_unique<AcqSampleInfo>(record));
  return TRUE;
}

AcqSampleInfo* AcqSampleTable::Get(unsigned int index) const {
  if (index == 0 || index > records_.size()) return nullptr;
  return records_[index - 1].get();
}

// Two 4-byte words plus the records: two empty records give 8 + 2 * 88 = 184.
uint32_t AcqSampleTable::getSize() const {
  uint64_t size = 8;
  for (const auto& r : records_) size += r->getSize();
  return static_cast<uint32_t>(size);
}

BYTE* AcqSampleTable::flatten(BYTE* p, size_t size) {
  const uint32_t total = getSize();
  if (!p || total > size) return nullptr;
  serial::ByteWriter w(p, size);
  w.u32(total);
  w.u32(static_cast<uint32_t>(records_.size()));
  for (const auto& r : records_)
    if (w.ok()) r->write(w);
  return w.ok() ? p + w.position() : nullptr;
}

const BYTE* AcqSampleTable::unflatten(const BYTE* p, size_t size) {
  if (!p) return nullptr;
  serial::ByteReader r(p, size);
  const uint32_t total = r.u32();
  if (!r.check(total >= 8 && total - 4 <= r.remaining())) return nullptr;
  serial::ByteReader body = r.sub(total - 4);
  const uint32_t count = body.u32();
  const size_t before = records_.size();
  // The count reserves no memory; one larger than the data allows ends at the first failed read,
  // and the rollback below drops what was appended.
  for (uint32_t i = 0; i < count && body.ok(); ++i) {
    auto record = std::make_unique<AcqSampleInfo>();
    if (!record->read(body)) {
      body.fail();
      break;
    }
    records_.push_back(std::move(record));
  }
  if (!body.ok()) {
    records_.resize(before);  // a record that fails fails the table
    return nullptr;
  }
  return p + total;
}
