#include "data/records/VXRDataMessages.h"

#include <mutex>

namespace {
std::mutex gHandlerMutex;
VXRDataMessages::MessageHandler& Handler() {
  static VXRDataMessages::MessageHandler handler;
  return handler;
}
VXRDataMessages::QuestionHandler& Questions() {
  static VXRDataMessages::QuestionHandler handler;
  return handler;
}
// Handlers are set and read under the lock and called outside it, so a handler may install another.
template <class H>
void Install(H& slot, H handler) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  slot = std::move(handler);
}
template <class H>
H Current(const H& slot) {
  std::lock_guard<std::mutex> lock(gHandlerMutex);
  return slot;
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

void VXRDataMessages::SetMessageHandler(MessageHandler handler) { Install(Handler(), std::move(handler)); }

void VXRDataMessages::Show(int id, const std::string& text) {
  if (MessageHandler h = Current(Handler())) h(id, text);
}

void VXRDataMessages::SetQuestionHandler(QuestionHandler handler) { Install(Questions(), std::move(handler)); }

bool VXRDataMessages::Ask(int id, const std::string& text) {
  const QuestionHandler h = Current(Questions());
  return h ? h(id, text) : true;
}
