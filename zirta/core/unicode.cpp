/*
 * Implements the header's UTF-8 helpers on top of ICU. lowerCase, graphemeCount and validUTF8
 * first try a byte-only path for pure ASCII and otherwise go through ICU. Grapheme work uses one
 * character break iterator per thread, fetched by characterIterator. graphemeBoundary and
 * graphemePrefix point that iterator at a UText that reads the UTF-8 bytes in place, and each call
 * sets its own text. nextCodePoint decodes one code point at a time and drives terminalText and
 * trimWhiteSpace.
 */
#include "zirta/core/unicode.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>

namespace zirta {

namespace {

bool isASCII(std::string_view text) {
  for (unsigned char c : text) {
    if (c >= 0x80) return false;
  }
  return true;
}

// Character break iterators are costly to make; each thread keeps one.
icu::BreakIterator* characterIterator() {
  // The initializer runs once per thread. If creation fails, a null iterator is kept for that
  // thread, and graphemeCount then reports 0 for non-ASCII text while graphemePrefix reports 0
  // bytes.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> it(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status)) it.reset();
    return it;
  }();
  return iterator.get();
}

// Byte offset where the `count`-th grapheme ends, or npos when the text has fewer.
size_t graphemeBoundary(std::string_view text, size_t count, size_t* total) {
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  // With a null first argument ICU allocates the UText, so it is closed after the loop on every
  // path, even when opening failed.
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  size_t n = 0;
  size_t boundary = std::string_view::npos;
  if (it != nullptr && U_SUCCESS(status)) {
    it->setText(ut, status);
    // Each next() returns the byte offset ending one more grapheme. For "ab\r\n" the offsets are
    // 1, 2 and 4, giving n = 3.
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE; pos = it->next()) {
      ++n;
      if (n == count) {
        boundary = static_cast<size_t>(pos);
        // A caller asking for the total needs every boundary, so the walk goes on past the
        // requested one.
        if (total == nullptr) break;
      }
    }
  }
  utext_close(ut);
  if (total != nullptr) *total = n;
  return boundary;
}

}  // namespace

std::string lowerCase(std::string_view text) {
  if (isASCII(text)) {
    std::string out(text);
    for (char& c : out) {
      // For ASCII input this byte mapping gives the same result as the full Unicode mapping used
      // below.
      if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
  }
  icu::UnicodeString u = icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  u.toLower(icu::Locale::getRoot());
  std::string out;
  u.toUTF8String(out);
  return out;
}

bool isValidUTF8(std::string_view text) {
  // U8_NEXT indexes with int32_t, so text longer than INT32_MAX bytes is reported invalid rather
  // than walked.
  if (text.size() > static_cast<size_t>(INT32_MAX)) return false;
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  for (int32_t i = 0; i < length;) {
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    // U8_NEXT gives a negative value for an ill-formed sequence.
    if (c < 0) return false;
  }
  return true;
}

bool isLetter(char32_t c) { return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC); }

bool isNumber(char32_t c) {
  return u_getNumericValue(static_cast<UChar32>(c)) != U_NO_NUMERIC_VALUE;
}

bool isWhiteSpace(char32_t c) { return u_isUWhiteSpace(static_cast<UChar32>(c)); }

char32_t nextCodePoint(std::string_view text, size_t& i) {
  UChar32 c;
  // Expects i < text.size(), and both values must fit in int32_t.
  int32_t index = static_cast<int32_t>(i);
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), index, static_cast<int32_t>(text.size()),
          c);
  i = static_cast<size_t>(index);
  // Even on an ill-formed sequence U8_NEXT moves index forward at least one byte, so loops calling
  // this always end.
  return c < 0 ? U'\uFFFD' : static_cast<char32_t>(c);
}

size_t graphemeCount(std::string_view text) {
  if (isASCII(text)) {
    // CR LF is the one ASCII pair that forms a single grapheme.
    size_t n = text.size();
    // For "a\r\nb", n starts at 4 and drops once, returning 3.
    for (size_t i = 1; i < text.size(); ++i) {
      if (text[i - 1] == '\r' && text[i] == '\n') --n;
    }
    return n;
  }
  size_t total = 0;
  // A count of 0 never matches, so graphemeBoundary walks the whole text and only counts.
  graphemeBoundary(text, 0, &total);
  return total;
}

std::string firstGraphemes(std::string_view text, size_t count) {
  if (count == 0) return {};
  size_t end = graphemeBoundary(text, count, nullptr);
  // npos means the text has fewer than count graphemes.
  if (end == std::string_view::npos) return std::string(text);
  return std::string(text.substr(0, end));
}

size_t graphemePrefix(std::string_view text, size_t count, size_t bytes) {
  icu::BreakIterator* it = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  size_t end = 0;
  if (it != nullptr && U_SUCCESS(status)) {
    it->setText(ut, status);
    size_t n = 0;
    for (int32_t pos = it->next(); pos != icu::BreakIterator::DONE && n < count; pos = it->next()) {
      // For "aé" (boundaries at bytes 1 and 3) with bytes = 2, end becomes 1, then offset 3
      // exceeds the budget and the walk stops.
      if (static_cast<size_t>(pos) > bytes) break;
      end = static_cast<size_t>(pos);
      ++n;
    }
  }
  utext_close(ut);
  return end;
}

std::string validUTF8(std::string_view text) {
  if (isASCII(text)) return std::string(text);
  std::string out;
  // fromUTF8 replaces ill-formed sequences with U+FFFD. Input longer than INT32_MAX bytes is cut
  // to that length first.
  icu::UnicodeString::fromUTF8(
      icu::StringPiece(text.data(), static_cast<int32_t>(std::min<size_t>(text.size(), INT32_MAX))))
      .toUTF8String(out);
  return out;
}

std::string terminalText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<unsigned char>(text[i]);
    // Printable ASCII is copied as is without decoding.
    if (byte >= 0x20 && byte < 0x7F) {
      out += text[i++];
      continue;
    }
    const size_t start = i;
    const char32_t c = nextCodePoint(text, i);
    // Covers C0, DEL and C1 controls, which include tab and line breaks.
    if (u_charType(static_cast<UChar32>(c)) == U_CONTROL_CHAR) {
      out += ' ';
    } else if (c == U'\uFFFD') {
      out += "\uFFFD";
    } else {
      // Any other code point keeps its original bytes.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

std::string_view trimWhiteSpace(std::string_view text) {
  size_t start = 0;
  while (start < text.size()) {
    size_t next = start;
    if (!isWhiteSpace(nextCodePoint(text, next))) break;
    start = next;
  }
  size_t end = text.size();
  while (end > start) {
    // Step back to the start of the last code point.
    size_t begin = end - 1;
    while (begin > start && (static_cast<unsigned char>(text[begin]) & 0xC0) == 0x80) --begin;
    size_t probe = begin;
    // An ill-formed tail decodes to U+FFFD, which is not white space, so trimming stops there.
    if (!isWhiteSpace(nextCodePoint(text, probe))) break;
    end = begin;
  }
  return text.substr(start, end - start);
}

}  // namespace zirta
