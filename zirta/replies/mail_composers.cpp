/*
 * Builds the command-line arguments that hand a reply or a mail to Thunderbird or Evolution,
 * choosing the application from the prefix of the debt's link. Thunderbird gets one -compose
 * argument of name="value" pairs, encoded with the encodeURIComponent set. Evolution gets a
 * mailto: address whose values keep only unreserved bytes, except that the address also keeps @
 * and +. mailProgram and mailApplicationName treat anything but kThunderbird, kNone included, as
 * Evolution.
 */
#include "zirta/replies/mail_composers.h"

#include <cctype>

#include "zirta/core/percent_encoding.h"
#include "zirta/core/unicode.h"

namespace zirta {

namespace {

// The URI unreserved characters: letters, digits and - . _ ~.
bool isUnreserved(unsigned char c) {
  return std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~';
}

// encodeURIComponent's own set.
bool isComponentSafe(unsigned char c) {
  return isUnreserved(c) || c == '!' || c == '*' || c == '\'' || c == '(' || c == ')';
}

}  // namespace

MailApplication mailApplicationOf(std::string_view link) {
  if (link.starts_with("mid:")) return MailApplication::kThunderbird;
  if (link.starts_with("folder:")) return MailApplication::kEvolution;
  return MailApplication::kNone;
}

std::vector<std::string> thunderbirdComposeArguments(std::string_view to, std::string_view subject,
                                                     std::string_view body) {
  auto value = [](std::string_view text) {
    // Quotes and commas inside a value are percent-encoded, so the only double quotes and commas
    // left are the ones around and between the three values.
    return "\"" + percentEncoded(text, isComponentSafe) + "\"";
  };
  return {"-compose", "to=" + value(to) + ",subject=" + value(subject) + ",body=" + value(body)};
}

std::vector<std::string> evolutionComposeArguments(std::string_view to, std::string_view subject,
                                                   std::string_view body) {
  // @ and + stay literal so the address reads as written; subject and body encode & ? # = and
  // everything else outside the unreserved set, so the query cannot be split by their content.
  auto keepInAddress = [](unsigned char c) { return isUnreserved(c) || c == '@' || c == '+'; };
  return {"mailto:" + percentEncoded(to, keepInAddress) + "?subject=" +
          percentEncoded(subject, isUnreserved) + "&body=" + percentEncoded(body, isUnreserved)};
}

std::vector<std::string> mailOpenArguments(std::string_view link) {
  switch (mailApplicationOf(link)) {
    case MailApplication::kThunderbird:
      return {std::string(link)};
    case MailApplication::kEvolution:
      return {std::string(link.substr(0, link.find('#')))};
    case MailApplication::kNone:
      break;
  }
  return {};
}

std::string replySubject(std::string_view subject) {
  // substr(0, 3) is safe on shorter subjects; "RE: Cena?" stays as it is, "Cena?" becomes "Re:
  // Cena?", and "re:x" also counts as already a reply.
  if (lowerCase(subject.substr(0, 3)) == "re:") return std::string(subject);
  return "Re: " + std::string(subject);
}

const char* mailProgram(MailApplication application) {
  return application == MailApplication::kThunderbird ? "thunderbird" : "evolution";
}

const char* mailApplicationName(MailApplication application) {
  return application == MailApplication::kThunderbird ? "Thunderbird" : "Evolution";
}

}  // namespace zirta
