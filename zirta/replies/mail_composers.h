// The Linux mail applications' own ways in: the argument lists that open Thunderbird's and
// Evolution's composer prefilled with a reply, and the ones that open a mail (Thunderbird) or
// an account's folder (Evolution). Nothing is sent: the user presses Send in the application.
// Pure functions; thread-safe.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zirta {

// The mail applications a debt's link leads to.
enum class MailApplication { kNone, kThunderbird, kEvolution };

// "mid:…" is Thunderbird's, "folder:…" Evolution's.
MailApplication mailApplicationOf(std::string_view link);

// The arguments after the program: Thunderbird's -compose with each value in double quotes and
// percent-encoded as encodeURIComponent does, so that commas, quotes and line breaks stay
// inside their value.
std::vector<std::string> thunderbirdComposeArguments(std::string_view to, std::string_view subject,
                                                     std::string_view body);
// Evolution's mailto: address, every byte of the values but the unreserved ones percent-encoded.
std::vector<std::string> evolutionComposeArguments(std::string_view to, std::string_view subject,
                                                   std::string_view body);
// What opens the debt's mail (Thunderbird: "mid:ID") or its account's folder (Evolution: the
// folder's address without the mail's uid). Empty for another link.
std::vector<std::string> mailOpenArguments(std::string_view link);

// "Re: " before a subject that does not start with it already (in any case).
std::string replySubject(std::string_view subject);

// The program's name and the name the user knows it by.
const char* mailProgram(MailApplication application);
const char* mailApplicationName(MailApplication application);

}  // namespace zirta
