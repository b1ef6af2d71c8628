#include "data/records/VXPhysControls.h"

#include "data/records/OspreyDefs.h"
#include "data/records/VXRDataMessages.h"

namespace {

struct LinePattern {
  int stateA, modeA, stateB, modeB;
};
constexpr LinePattern kP0{0, 0, 0, 0}, kP1{0, 0, 1, 0}, kP2{0, 0, 1, 1}, kP3{1, 1, 0, 0}, kP4{1, 0, 0, 0};

// The parameters with lines of their own meaning: patterns for the values 1..5, then for any other value.
bool TablePattern(uint32_t id, int32_t value, LinePattern& out) {
  struct Row {
    uint32_t id;
    LinePattern byValue[6];
  };
  static const Row kRows[] = {
      {1004, {kP1, kP2, kP3, kP4, kP4, kP4}}, {4001, {kP1, kP2, kP4, kP4, kP4, kP4}},
      {4002, {kP1, kP2, kP3, kP4, kP0, kP4}}, {5001, {kP1, kP3, kP3, kP3, kP3, kP3}},
      {5004, {kP1, kP2, kP3, kP4, kP0, kP4}}, {9002, {kP1, kP4, kP0, kP2, kP4, kP4}},
  };
  for (const Row& row : kRows) {
    if (row.id != id) continue;
    out = row.byValue[value >= 1 && value <= 5 ? value - 1 : 5];
    return true;
  }
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// State

VXPhysState::VXPhysState(uint32_t id, const SPhysStateToDeviceMap* rows, int count, IoSubsystem* io)
    : VXLogicState(id) {
  QryActive() = FALSE;
  for (int i = 0; rows && i < count; ++i) {
    const SPhysStateToDeviceMap& row = rows[i];
    if (row.id != id) continue;
    QryActive() = TRUE;
    QryRdWrtType() = row.rdWrtType;
    lineA_ = row.lineA, lineB_ = row.lineB, input_ = row.inputLine;
    if (row.nameId) QryName() = VXRDataMessages::Text(static_cast<int>(row.nameId));
    QryRangeMin() = 1;
    QryRangeMax() = static_cast<int32_t>(row.states);
    if (row.states >= 2 && row.states <= 6) QryDataType() = row.states;
    value_ = 1;
    io_ = io;
    break;
  }
}

int VXPhysState::Init() {
  value_ = QryRangeMin();
  if (QryActive() && writable() && io_) {
    if (lineA_ != kNoLine) io_->WriteDigital(lineA_, 0, 0);
    if (lineB_ != kNoLine) io_->WriteDigital(lineB_, 0, 0);
  }
  return TRUE;
}

int32_t VXPhysState::Get() const { return const_cast<VXPhysState*>(this)->QryActive() ? value_ : 0; }

int32_t VXPhysState::Read() {
  if (!QryActive()) return 0;
  if (QryRdWrtType() == 3 || !io_ || input_ == kNoLine) return value_;
  if (io_->ReadDigital(input_)) return 1;
  const int32_t states = QryRangeMax();
  return states >= 2 && states <= 4 ? states : 0;
}

int VXPhysState::ValidateValue(int32_t& v) const {
  auto& self = const_cast<VXPhysState&>(*this);
  if (!self.QryActive()) return PHYS_NOT_MAPPED;
  if (v > self.QryRangeMax()) return PHYS_ABOVE_MAX;
  if (v < self.QryRangeMin()) return PHYS_BELOW_MIN;
  return PHYS_ACCEPTED;
}

int VXPhysState::SetValue(int32_t& v) {
  if (!QryActive()) return PHYS_NOT_MAPPED;
  if (QryRdWrtType() == 2) return PHYS_READ_ONLY;
  const int status = ValidateValue(v);
  // A refused value does not become current.
  if (status == PHYS_ACCEPTED) {
    value_ = v;
    pending_ = TRUE;
  }
  return status;
}

void VXPhysState::ApplySetting(int) {
  if (!QryActive() || !writable() || !pending_) return;
  pending_ = FALSE;
  LinePattern p = kP0;
  if (!TablePattern(QryObjID(), value_, p)) {
    const int32_t states = QryRangeMax();
    if (states > 4) return;  // nothing is written
    if (states == 2)
      p = value_ == 1 ? kP4 : kP0;
    else if (states == 3)
      p = value_ == 1 ? kP4 : value_ == 2 ? LinePattern{0, 0, 1, 0} : kP0;
    else if (states == 4)
      p = value_ == 1 ? kP4 : value_ == 2 ? LinePattern{1, 0, 1, 0} : value_ == 3 ? LinePattern{0, 0, 1, 0} : kP0;
  }
  if (!io_) return;
  if (QryObjID() == OSPREY_PARM_HV_ENABLE) {
    io_->SetOneLineSwitch(p.stateA);
    return;
  }
  if (lineB_ != kNoLine && lineB_ != lineA_) io_->WriteDigital(lineB_, p.stateB, p.modeB);
  if (lineA_ != kNoLine) io_->WriteDigital(lineA_, p.stateA, p.modeA);
}

// ---------------------------------------------------------------------------------------------------------
// Analog

VXPhysAnalog::VXPhysAnalog(uint32_t id, const SPhysAnalogToDeviceMap* rows, int count, IoSubsystem* io)
    : VXLogicAnalog(id) {
  QryActive() = FALSE;
  for (int i = 0; rows && i < count; ++i) {
    const SPhysAnalogToDeviceMap& row = rows[i];
    if (row.id != id) continue;
    QryActive() = TRUE;
    QryRdWrtType() = row.rdWrtType;
    for (int c = 0; c < 4; ++c) channel_[c] = row.channel[c];
    if (row.nameId) QryName() = VXRDataMessages::Text(static_cast<int>(row.nameId));
    if (row.unitId) QryUnit() = VXRDataMessages::Text(static_cast<int>(row.unitId));
    io_ = io;
    if (io_) {
      QryRangeMin() = io_->AnalogMinimum(channel_[0]);
      QryRangeMax() = io_->AnalogMaximum(channel_[0]);
    }
    break;
  }
}

bool VXPhysAnalog::writable() const {
  const uint32_t type = const_cast<VXPhysAnalog*>(this)->QryRdWrtType();
  return type == 1 || type == 3;
}

int VXPhysAnalog::Init() {
  value_ = 0.0;
  if (QryActive() && writable() && io_ && channel_[0] != kNoChannel) io_->WriteAnalog(channel_[0], 0.0);
  return TRUE;
}

double VXPhysAnalog::Get() const { return const_cast<VXPhysAnalog*>(this)->QryActive() ? value_ : 0.0; }

double VXPhysAnalog::Read(int index) {
  if (!QryActive()) return 0.0;
  const uint32_t channel = index == 0 || index == 1 ? channel_[2 + index] : kNoChannel;
  if (QryRdWrtType() == 3 || !io_ || channel == kNoChannel) return value_;
  return io_->ReadAnalog(channel);
}

int VXPhysAnalog::ValidateValue(int index, double& v) {
  if (!QryActive()) return PHYS_NOT_MAPPED;
  const int status = v > QryRangeMax() ? PHYS_ABOVE_MAX : v < QryRangeMin() ? PHYS_BELOW_MIN : PHYS_ACCEPTED;
  const uint32_t channel = index == 0 || index == 1 ? channel_[index] : kNoChannel;
  if (io_ && channel != kNoChannel) v = io_->NearestAnalog(channel, v);
  return status;
}

int VXPhysAnalog::SetValue(int index, double& v) {
  if (!QryActive()) return PHYS_NOT_MAPPED;
  if (QryRdWrtType() == 2) return PHYS_READ_ONLY;
  const int status = ValidateValue(index, v);
  if (status == PHYS_ACCEPTED) {
    value_ = v;
    pending_ = TRUE;
  }
  return status;
}

void VXPhysAnalog::ApplySetting(int index) {
  if (!QryActive() || !writable() || !pending_ || !io_) return;
  const uint32_t channel = index == 0 || index == 1 ? channel_[index] : kNoChannel;
  if (channel != kNoChannel) io_->WriteAnalog(channel, value_);
}

void VXPhysAnalog::UpdateSetting(int index) {
  if (!QryActive() || !writable() || pending_ || !io_) return;
  const uint32_t channel = index == 0 || index == 1 ? channel_[index] : kNoChannel;
  if (channel != kNoChannel) io_->WriteAnalog(channel, value_);
}
