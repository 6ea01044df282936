// What this computer can do with a waiting conversation, told before the user acts: whether an
// application takes its address (so "open" really opens something), and whether a reply can
// leave from here (so nobody writes a reply that cannot be sent). Blocking only on the desktop's
// own lists; thread-safe.
#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "zirta/replies/send_reply.h"

namespace zirta {

struct ConversationHere {
  bool opens = false;
  std::string opening;  // "Aperta in {application}." when it opens; otherwise why not
  bool sends = false;
  std::string sending;  // why a reply cannot leave from here; empty when it can

  // {"apre", "apertura", "invia", "invio"}
  nlohmann::json json() const;
};

// The conversation of that channel, handle and link, as openConversation and sendReply would
// treat it with `tools`.
ConversationHere conversationHere(const std::string& channel, const std::string& handle,
                                  const std::string& link, const ReplyTools& tools = {});

}  // namespace zirta
