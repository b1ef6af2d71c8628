#include "data/records/VXRDataMessages.h"

#include <mutex>

namespace {
std::mutex gHandlerMutex;
VXRDataMessages::MessageHandler& Handler() {
  static VXRDataMessages::MessageHandler handler;
  return handler;
}
}  // namespace

const char* VXRDataMessages::Text(int id) {
  switch (id) {
    case IDS_UNKNOWN:
      return "Unknown";
    case IDS_SET_RANGE_G:
      return "Unable to set %s to %.8G.\nValue must be within range %.8G to %.8G.";
    case IDS_SET_RANGE_F:
      return "Unable to set %s to %.*f.\nValue must be within range %.*f to %.*f.";
    case IDS_SET_RANGE_D:
      return "Unable to set %s to %d.\nValue must be within range %d to %d.";
    default:
      return "";
  }
}

void VXRDataMessages::SetMessageHandler(MessageHandler handler) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  Handler() = std::move(handler);
}

void VXRDataMessages::Show(int id, const std::string& text) {
  MessageHandler h;
  {
    std::lock_guard<std::mutex> lock(gHandlerMutex);
    h = Handler();
  }
  if (h) h(id, text);
}
