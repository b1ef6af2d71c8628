// Electrospray parameters bound to the hardware: a multi-state value driven through one or two digital output
// lines and read back through an input line, and an analog value written to and read from analog channels.
// Both talk to the caller's IoSubsystem.
#pragma once

#include "data/records/VXLogicAnalog.h"
#include "data/records/VXLogicState.h"

// The hardware input/output object of the acquisition side; only the calls used here are named.
class IoSubsystem {
 public:
  virtual ~IoSubsystem() = default;
  virtual void Reserved1() {}
  virtual void Reserved2() {}
  virtual void Reserved3() {}
  virtual void Reserved4() {}
  virtual void Reserved5() {}
  virtual void WriteAnalog(uint32_t channel, double value) = 0;
  virtual double ReadAnalog(uint32_t channel) = 0;
  virtual double NearestAnalog(uint32_t channel, double value) = 0;
  virtual double AnalogMinimum(uint32_t channel) = 0;
  virtual double AnalogMaximum(uint32_t channel) = 0;
  virtual void SetOneLineSwitch(int state) = 0;
  virtual void WriteDigital(uint32_t line, int state, int mode) = 0;
  virtual int ReadDigital(uint32_t line) = 0;
};

struct SPhysStateToDeviceMap {
  uint32_t id, rdWrtType, states, lineA, lineB, inputLine, nameId;
};

struct SPhysAnalogToDeviceMap {
  uint32_t id, rdWrtType, channel[4], nameId, unitId;
};

// Transaction results of the setters and validators.
enum VXPhysStatus : int {
  PHYS_ABOVE_MAX = 1,
  PHYS_BELOW_MIN = 2,
  PHYS_ACCEPTED = 3,
  PHYS_READ_ONLY = 5,
  PHYS_NOT_MAPPED = 6
};

class VXPhysState : public VXLogicState {
 public:
  static constexpr uint32_t kNoLine = 70;

  VXPhysState() = default;
  VXPhysState(uint32_t id, const SPhysStateToDeviceMap* rows, int count, IoSubsystem* io);

  int Init() override;
  int32_t Get() const;
  int32_t Read();
  int ValidateValue(int32_t& v) const;
  int SetValue(int32_t& v);
  void ApplySetting(int index) override;
  BOOL GetUpdate() const { return pending_; }

 private:
  bool writable() const { return QryRdWrtTypeConst() == 1 || QryRdWrtTypeConst() == 3; }
  uint32_t QryRdWrtTypeConst() const { return const_cast<VXPhysState*>(this)->QryRdWrtType(); }
  uint32_t input_ = kNoLine, lineA_ = kNoLine, lineB_ = kNoLine;
  int32_t value_ = 0;
  IoSubsystem* io_ = nullptr;
  BOOL pending_ = FALSE;
};

class VXPhysAnalog : public VXLogicAnalog {
 public:
  static constexpr uint32_t kNoChannel = 44;

  VXPhysAnalog() = default;
  VXPhysAnalog(uint32_t id, const SPhysAnalogToDeviceMap* rows, int count, IoSubsystem* io);

  int Init() override;
  double Get() const;
  // Index 0 or 1 reads the third or fourth channel.
  double Read(int index);
  // Index 0 or 1 names the first or second channel, whose nearest settable value replaces v.
  int ValidateValue(int index, double& v);
  int SetValue(int index, double& v);
  void ApplySetting(int index) override;
  void UpdateSetting(int index) override;
  BOOL GetUpdate() const { return pending_; }

 private:
  bool writable() const;
  uint32_t channel_[4] = {kNoChannel, kNoChannel, kNoChannel, kNoChannel};
  double value_ = 0;
  IoSubsystem* io_ = nullptr;
  BOOL pending_ = FALSE;
};
