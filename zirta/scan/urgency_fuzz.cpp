// Feeds arbitrary debts, as damaged databases and other people can make them (any bytes in names
// and texts, any count and date), and arbitrary important people to the urgency rules.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "zirta/scan/urgency.h"

namespace {

// Cuts the next part of `rest`, up to a NUL (or its end).
std::string part(std::string_view& rest) {
  const size_t end = rest.find('\0');
  std::string out(rest.substr(0, end));
  rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zirta;
  if (size < 2 + 2 * sizeof(int64_t)) return 0;
  static const char* const kChannels[] = {kChannelMessages, kChannelWhatsApp, kChannelGroup,
                                          kChannelMail, kChannelCalls};
  const double now = 1797273060;  // a fixed moment, so that findings replay
  Debt debt;
  debt.channel = kChannels[data[0] % 5];
  debt.mailUrgent = (data[1] & 1) != 0;
  debt.asks = (data[1] & 2) != 0;
  int64_t unread;
  std::memcpy(&unread, data + 2, sizeof unread);
  debt.unread = unread;
  // Dates near now are the interesting ones; the top bit of the flags takes the raw double.
  int64_t offset;
  std::memcpy(&offset, data + 2 + sizeof unread, sizeof offset);
  if ((data[1] & 4) != 0) {
    std::memcpy(&debt.date, &offset, sizeof offset);
  } else {
    debt.date = now - static_cast<double>(offset % 200000);
  }
  std::string_view rest(reinterpret_cast<const char*>(data) + 2 + 2 * sizeof(int64_t),
                        size - 2 - 2 * sizeof(int64_t));
  debt.who = part(rest);
  debt.text = part(rest);
  debt.handle = part(rest);
  Settings settings;
  while (!rest.empty()) settings.vip.push_back(part(rest));
  urgencyReason(debt, settings, now);
  return 0;
}
