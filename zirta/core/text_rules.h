// The fast word rules that judge a waiting message before any model reads it: does it ask,
// does it close the conversation, does it come from a company or an automatic sender. Tuned
// for Italian with a few English phrases. Pure functions; thread-safe.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace zirta {

// Phrases that ask for an answer, searched in this order.
inline constexpr std::array<std::string_view, 23> kAskPhrases = {
    "fammi sapere", "ci sei",      "mi dici",      "mi fai sapere", "puoi ",    "potresti",
    "riesci",       "quando ",     "che ne pensi", "hai visto",     "rispondi", "chiamami",
    "mi chiami",    "sei libero",  "sei libera",   "ti va",         "come va",  "dove sei",
    "a che ora",    "let me know", "can you",      "could you",     "are you"};

// Openings of messages that close a conversation, matched as prefixes.
inline constexpr std::array<std::string_view, 34> kClosingStarts = {
    "grazie",     "figurati",    "ci mancherebbe", "prego",     "tranquill",    "ok",
    "va bene",    "perfetto",    "certo",          "ovvio",     "top",          "ottimo",
    "bene",       "haha",        "ahah",           "ahaha",     "massi",        "buonanotte",
    "notte",      "a dopo",      "a domani",       "ciao",      "un abbraccio", "baci",
    "anche a te", "altrettanto", "nono",           "si si",     "sisi",         "esatto",
    "infatti",    "giusto",      "è finita bene",  "ora guardo"};

// Phrases typical of companies.
inline constexpr std::array<std::string_view, 11> kServicePhrases = {
    "confermiamo", "appuntamento", "gentile cliente", "salve ",         "codice",    "ordine",
    "spedizione",  "hotline",      "customer",        "non rispondere", "promemoria"};

// True when the text holds "?" or a phrase of kAskPhrases (after lower-casing).
bool asksSomething(std::string_view text);

// True when the lower-cased text ends nothing but a conversation: no "?", and either no letter
// or number at all, or the rest from its first letter starts with a phrase of kClosingStarts.
bool closesConversation(std::string_view text);

// True for a message from a company: an unknown sender (shown as "+..." or an address) whose
// text holds a service phrase, or any sender whose name holds "hotline".
bool looksLikeService(std::string_view who, std::string_view text);

// True for short codes (fewer than 7 digits) and alphanumeric senders; never for addresses.
bool looksAutomated(std::string_view handle);

// Removes the bidirectional embedding, override and isolate marks (U+202A–U+202E,
// U+2066–U+2069) and trims spaces and tabs from both ends.
std::string clean(std::string_view text);

// asksSomething on text that is already lower-cased.
bool asksSomethingLowered(std::string_view lowered);

}  // namespace zirta
