// Every text of the replies that the user sees, in one place: the answers of a send, its notes
// and its errors. Constants; thread-safe.
#pragma once

#include <string_view>

#include "zirta/core/text_pattern.h"

namespace zirta::reply_texts {

// Where a reply went ("dove").
inline constexpr std::string_view kWhereMail = "Mail";
inline constexpr std::string_view kWhereMessages = "Messaggi";
inline constexpr std::string_view kWhereWhatsApp = "WhatsApp";

// Notes for a reply that the user still has to finish ("nota").
inline constexpr std::string_view kPressReturn =
    "Il testo è pronto nella chat: controllalo e premi Invio.";
inline constexpr std::string_view kPressReturnOrAllow =
    "Il testo è pronto nella chat: controllalo e premi Invio. Per farlo fare a Orlea, dai il "
    "permesso Accessibilità.";
inline constexpr std::string_view kPasteInGroup =
    "Nei gruppi WhatsApp Orlea non può scegliere la chat: il testo è negli appunti, incollalo con "
    "⌘V.";

inline constexpr std::string_view kPasteInSignal = "Bozza copiata: incollala in Signal";
// A reply left in the mail application's own composer ("nota"): the user sends it there.
inline constexpr std::string_view kDraftOpened = "Bozza aperta in {app}: premi Invia lì";

// Errors ("errore").
inline constexpr std::string_view kEmptyReply = "Il messaggio è vuoto";
inline constexpr std::string_view kMailMissing = "Non trovo l'email a cui rispondere";
inline constexpr std::string_view kMailFailed = "Mail: ";
inline constexpr std::string_view kMessagesFailed = "Messaggi: ";
inline constexpr std::string_view kWhatsAppNumberMissing = "Numero WhatsApp mancante";
inline constexpr std::string_view kCannotReplyOn = "Da qui non si può rispondere su ";

// A mail application that is not installed, or does not start.
inline constexpr std::string_view kMailApplicationMissing =
    "{app} non c'è su questo computer: manca il comando {program}";
inline constexpr std::string_view kMailApplicationFailed = "{app} non parte";

// AppleScript failures, shown after "Mail: " or "Messaggi: ".
inline constexpr std::string_view kOsascriptMissing = "osascript non parte";
// A reply through a Mac application on a computer that has none (Linux): "{app}" is Messaggi or
// Mail.
inline constexpr std::string_view kApplicationMissing = "{app} non c'è su questo computer";
inline constexpr std::string_view kOsascriptHung = "non risponde";
inline constexpr std::string_view kAppleScriptFailed = "errore AppleScript";
// The error the Mail script raises itself when the message is not in Mail.
inline constexpr std::string_view kMailNotInMail = "Email non trovata in Mail";

// What this computer can do with a conversation, told before the user acts on it.
inline constexpr std::string_view kOpenedIn = "Aperta in {application}.";
inline constexpr std::string_view kNoHandler =
    "{application} non c'è su questo computer: nessuna applicazione apre gli indirizzi "
    "«{scheme}:». Copia il testo e rispondi da dove usi {application}.";
inline constexpr std::string_view kNotOnThisComputer =
    "{application} non c'è su questo computer. Copia il testo e rispondi da dove usi "
    "{application}.";
inline constexpr std::string_view kNoDisplayToOpen =
    "Nessuno schermo: da qui non si apre nessuna applicazione.";
inline constexpr std::string_view kNothingToOpen =
    "Questa conversazione non si apre in un'altra applicazione.";
inline constexpr std::string_view kCannotSendHere =
    "Da qui la risposta non parte: {application} non c'è su questo computer. Scrivila e copiala, "
    "poi mandala da dove usi {application}.";

using zirta::fill;

}  // namespace zirta::reply_texts
