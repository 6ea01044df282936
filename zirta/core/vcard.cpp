// A vCard file is a sequence of content lines, `[group.]NAME *(;PARAM) : VALUE`, between
// BEGIN:VCARD and END:VCARD. Reading one takes three layers, undone here in this order:
//
//  1. Physical lines are folded: a line break followed by a space or a tab continues the line.
//     Values in quoted-printable (left over from vCard 2.1 but still written by phones, and
//     accepted by 3.0 readers) also continue after a line that ends with "=" (a soft break); the
//     next line is then taken verbatim, leading spaces included.
//  2. The value is decoded: quoted-printable bytes first, then the CHARSET to UTF-8.
//  3. Structured text is split at unescaped ";" (the components of N) and "," (the values of a
//     component), and only then unescaped, so that "\;" and "\," stay literal.
//
// Every step walks its input once, so the whole parse is linear in the size of the file.

#include "zirta/core/vcard.h"

#include <unicode/unistr.h>

#include <climits>
#include <optional>

namespace zirta {

namespace {

char asciiUpper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (asciiUpper(a[i]) != asciiUpper(b[i])) return false;
  }
  return true;
}

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view s) {
  while (!s.empty() && isBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && isBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Physical lines, split at CRLF, LF or a lone CR.
class LineReader {
 public:
  explicit LineReader(std::string_view bytes) : bytes_(bytes) {}

  bool next(std::string_view& line) {
    if (pos_ >= bytes_.size()) return false;
    size_t end = bytes_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = bytes_.size();
    line = bytes_.substr(pos_, end - pos_);
    pos_ = end + 1;
    if (end < bytes_.size() && bytes_[end] == '\r' && pos_ < bytes_.size() &&
        bytes_[pos_] == '\n') {
      ++pos_;
    }
    return true;
  }

  // The next physical line starts with a space or a tab, so it folds into the current one.
  bool nextIsFolded() const { return pos_ < bytes_.size() && isBlank(bytes_[pos_]); }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

struct Param {
  std::string_view key;  // empty for a bare parameter such as vCard 2.1's "QUOTED-PRINTABLE"
  std::string_view value;
};

struct Head {
  std::string_view name;  // without its group
  std::vector<Param> params;
};

// The first colon outside double quotes ends the name and parameters; npos when there is none.
size_t headEnd(std::string_view line) {
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '"') {
      quoted = !quoted;
    } else if (line[i] == ':' && !quoted) {
      return i;
    }
  }
  return std::string_view::npos;
}

std::optional<Head> parseHead(std::string_view head) {
  std::vector<std::string_view> pieces;
  bool quoted = false;
  size_t start = 0;
  for (size_t i = 0; i <= head.size(); ++i) {
    if (i < head.size() && head[i] == '"') {
      quoted = !quoted;
    } else if (i == head.size() || (head[i] == ';' && !quoted)) {
      pieces.push_back(head.substr(start, i - start));
      start = i + 1;
    }
  }
  Head result;
  result.name = trimBlanks(pieces[0]);
  if (size_t dot = result.name.rfind('.'); dot != std::string_view::npos) {
    result.name.remove_prefix(dot + 1);
  }
  if (result.name.empty()) return std::nullopt;
  for (size_t i = 1; i < pieces.size(); ++i) {
    Param p;
    size_t eq = pieces[i].find('=');
    if (eq == std::string_view::npos) {
      p.value = trimBlanks(pieces[i]);
    } else {
      p.key = trimBlanks(pieces[i].substr(0, eq));
      p.value = trimBlanks(pieces[i].substr(eq + 1));
      if (p.value.size() >= 2 && p.value.front() == '"' && p.value.back() == '"') {
        p.value = p.value.substr(1, p.value.size() - 2);
      }
    }
    result.params.push_back(p);
  }
  return result;
}

bool isQuotedPrintable(const Head& head) {
  for (const Param& p : head.params) {
    if ((p.key.empty() || equalsIgnoringCase(p.key, "ENCODING")) &&
        equalsIgnoringCase(p.value, "QUOTED-PRINTABLE")) {
      return true;
    }
  }
  return false;
}

std::string_view charsetOf(const Head& head) {
  for (const Param& p : head.params) {
    if (equalsIgnoringCase(p.key, "CHARSET")) return p.value;
  }
  return {};
}

// Reads the next logical line into `out`, joining folded lines and quoted-printable soft breaks.
bool nextLogicalLine(LineReader& lines, std::string& out) {
  std::string_view piece;
  if (!lines.next(piece)) return false;
  out.assign(piece);
  // Whether the value is quoted-printable is known once the head is complete; the colon search
  // resumes where it stopped so that a head folded many times is still scanned once.
  std::optional<bool> quotedPrintable;
  size_t scanned = 0;
  bool quoted = false;
  size_t colon = 0;
  while (true) {
    for (; !quotedPrintable && scanned < out.size(); ++scanned) {
      if (out[scanned] == '"') {
        quoted = !quoted;
      } else if (out[scanned] == ':' && !quoted) {
        colon = scanned;
        auto head = parseHead(std::string_view(out).substr(0, colon));
        quotedPrintable = head && isQuotedPrintable(*head);
      }
    }
    if (quotedPrintable.value_or(false)) {
      // A soft break may carry a little transport padding after its "="; looking back only a
      // few characters keeps the work linear.
      size_t end = out.size();
      while (end > colon + 1 && out.size() - end < 8 && isBlank(out[end - 1])) --end;
      if (end > colon + 1 && out[end - 1] == '=') {
        out.resize(end - 1);
        if (!lines.next(piece)) break;
        out.append(piece);
        continue;
      }
    }
    if (!lines.nextIsFolded()) break;
    lines.next(piece);
    out.append(piece.substr(1));
  }
  return true;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// "=XX" becomes the byte XX; an "=" not followed by two hex digits stays as written.
std::string decodeQuotedPrintable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '=' && i + 2 < text.size()) {
      int hi = hexValue(text[i + 1]);
      int lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(text[i]);
  }
  return out;
}

bool isASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Converts from `charset` (UTF-8 when empty or unknown to ICU) to valid UTF-8.
std::string toUTF8(std::string_view bytes, std::string_view charset) {
  if (isASCII(bytes)) return std::string(bytes);
  if (bytes.size() > INT32_MAX) bytes = bytes.substr(0, INT32_MAX);
  const auto length = static_cast<int32_t>(bytes.size());
  icu::UnicodeString text;
  if (!charset.empty() && !equalsIgnoringCase(charset, "UTF-8") &&
      !equalsIgnoringCase(charset, "UTF8")) {
    text = icu::UnicodeString(bytes.data(), length, std::string(charset).c_str());
  }
  if (text.isBogus() || text.isEmpty())
    text = icu::UnicodeString::fromUTF8(icu::StringPiece(bytes.data(), length));
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Cuts `text` at every `separator` that no backslash escapes; the pieces keep their escapes.
std::vector<std::string_view> splitUnescaped(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\') {
      ++i;
    } else if (text[i] == separator) {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

// "\n" and "\N" become a line break; "\," "\;" "\:" and "\\" the character itself. Other
// backslashes stay as written.
std::string unescape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      out.push_back(text[i]);
      continue;
    }
    char next = text[++i];
    switch (next) {
      case 'n':
      case 'N':
        out.push_back('\n');
        break;
      case ',':
      case ';':
      case ':':
      case '\\':
        out.push_back(next);
        break;
      default:
        out.push_back('\\');
        out.push_back(next);
    }
  }
  return out;
}

// A component of N may hold several values separated by commas ("Anna,Maria"): they become one
// text joined with spaces.
std::string nameComponent(std::string_view component) {
  std::string out;
  for (std::string_view piece : splitUnescaped(component, ',')) {
    std::string value = unescape(piece);
    std::string_view trimmed = trimBlanks(value);
    if (trimmed.empty()) continue;
    if (!out.empty()) out.push_back(' ');
    out.append(trimmed);
  }
  return out;
}

std::string phoneValue(std::string_view value) {
  std::string text = unescape(value);
  std::string_view number = trimBlanks(text);
  if (startsWithIgnoringCase(number, "tel:")) {
    number.remove_prefix(4);
    // URI parameters such as ";ext=12" are not part of the number.
    number = trimBlanks(number.substr(0, number.find(';')));
  }
  return std::string(number);
}

std::string emailValue(std::string_view value) {
  std::string text = unescape(value);
  std::string_view address = trimBlanks(text);
  if (startsWithIgnoringCase(address, "mailto:")) address = trimBlanks(address.substr(7));
  return std::string(address);
}

// The file's bytes as UTF-8: a UTF-8 byte-order mark is dropped, and a file that opens with a
// UTF-16 mark (phones export address books so) is converted, the mark telling the byte order.
std::optional<std::string> fromUTF16(std::string_view bytes) {
  if (bytes.size() < 2) return std::nullopt;
  const bool little = bytes[0] == '\xFF' && bytes[1] == '\xFE';
  const bool big = bytes[0] == '\xFE' && bytes[1] == '\xFF';
  if (!little && !big) return std::nullopt;
  if (bytes.size() > INT32_MAX) bytes = bytes.substr(0, INT32_MAX & ~1);
  // The "UTF-16" converter reads the mark, drops it, and turns broken units into U+FFFD.
  icu::UnicodeString text(bytes.data(), static_cast<int32_t>(bytes.size()), "UTF-16");
  if (text.isBogus()) return std::string();
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace

std::vector<VCard> parseVCards(std::string_view bytes) {
  if (std::optional<std::string> converted = fromUTF16(bytes)) {
    return parseVCards(std::string_view(*converted));
  }
  if (bytes.starts_with("\xEF\xBB\xBF")) bytes.remove_prefix(3);
  std::vector<VCard> cards;
  std::optional<VCard> card;
  bool hasName = false;
  LineReader lines(bytes);
  std::string line;
  while (nextLogicalLine(lines, line)) {
    size_t colon = headEnd(line);
    if (colon == std::string::npos) continue;
    std::optional<Head> head = parseHead(std::string_view(line).substr(0, colon));
    if (!head) continue;
    std::string_view raw = std::string_view(line).substr(colon + 1);
    if (equalsIgnoringCase(head->name, "BEGIN")) {
      if (!equalsIgnoringCase(trimBlanks(raw), "VCARD")) continue;
      // A BEGIN inside an open card means its END went missing: keep what it has.
      if (card) cards.push_back(std::move(*card));
      card.emplace();
      hasName = false;
      continue;
    }
    if (equalsIgnoringCase(head->name, "END")) {
      if (card && equalsIgnoringCase(trimBlanks(raw), "VCARD")) {
        cards.push_back(std::move(*card));
        card.reset();
      }
      continue;
    }
    if (!card) continue;
    const bool isName = equalsIgnoringCase(head->name, "N");
    const bool isPhone = equalsIgnoringCase(head->name, "TEL");
    const bool isEmail = equalsIgnoringCase(head->name, "EMAIL");
    if (!(isName && !hasName) && !isPhone && !isEmail) continue;

    std::string value = isQuotedPrintable(*head) ? decodeQuotedPrintable(raw) : std::string(raw);
    value = toUTF8(value, charsetOf(*head));
    if (isName) {
      // N is family;given;additional;prefix;suffix.
      std::vector<std::string_view> components = splitUnescaped(value, ';');
      card->family = nameComponent(components[0]);
      if (components.size() > 1) card->given = nameComponent(components[1]);
      hasName = true;
    } else if (isPhone) {
      if (std::string phone = phoneValue(value); !phone.empty()) card->phones.push_back(phone);
    } else {
      if (std::string email = emailValue(value); !email.empty()) card->emails.push_back(email);
    }
  }
  if (card) cards.push_back(std::move(*card));
  return cards;
}

}  // namespace zirta
