// Every text the reading and drafting engines give a model, in one place: instructions, the
// heading of a message and the descriptions of the answer's fields. Each "{name}" in a pattern is
// a place for one value, filled in order. Constants; thread-safe.
#pragma once

#include "zirta/core/text_pattern.h"

namespace zirta::agent_texts {

// The heading of a message shown to a model, followed by its text.
inline constexpr const char* kMessageFrom = "Messaggio ricevuto da {who} su {channel}:";

// Reading with Claude Code: the answer's format, and the reminder of a second attempt.
inline constexpr const char* kJsonOnly = " Questa volta rispondi solo con JSON valido.";
inline constexpr const char* kClaudeAnswerFormat =
    "\nRispondi SOLO con un oggetto JSON su una riga, con questi campi:"
    "\n\"chiede\": true se chiede una risposta, una decisione o un'azione, false per saluti, "
    "ringraziamenti, conferme, pubblicità, avvisi automatici;"
    "\n\"urgente\": true solo se non può aspettare qualche ora;"
    "\n\"cosa\": cosa chiede, al massimo 10 parole, senza il nome di chi scrive (vuoto se non "
    "chiede niente);"
    "\n\"bozza\": una risposta breve nel tono del messaggio (vuota se non serve rispondere).";

// Reading with the on-device model.
inline constexpr const char* kDeviceReadingInstructions =
    "Leggi un messaggio ricevuto da {who} su {channel} e aiuta chi lo riceve a rispondere. "
    "Scrivi sempre in italiano. Non inventare fatti che non sono nel messaggio.";
inline constexpr const char* kDeviceReadingMessage = "Messaggio di {who}: ";

// The four properties the on-device model fills, in this order, with their descriptions.
struct ModelReadingProperty {
  const char* name;
  const char* type;  // "boolean" or "string"
  const char* description;
};
inline constexpr ModelReadingProperty kModelReadingProperties[] = {
    {"chiedeRisposta", "boolean",
     "true se il messaggio chiede una risposta, una decisione o un'azione a chi lo riceve; false "
     "per saluti, ringraziamenti, conferme, pubblicità e avvisi automatici"},
    {"urgente", "boolean",
     "true solo se non può aspettare qualche ora: emergenza, scadenza oggi, richiesta di "
     "richiamare subito"},
    {"cosaChiede", "string",
     "Cosa chiede a chi riceve, in italiano, al massimo 10 parole, senza il nome di chi scrive. "
     "Vuoto se non chiede niente"},
    {"bozza", "string",
     "Una risposta breve e naturale in italiano, nello stesso tono e registro del messaggio (tu o "
     "lei), senza firma; vuota se non serve rispondere"},
};

// Drafting replies.
inline constexpr const char* kClaudeBase =
    "Scrivi le risposte ai messaggi di chi usa Orlea, in italiano, come le scriverebbe lui. "
    "Rispondi solo con il testo del messaggio da mandare, senza virgolette e senza spiegazioni. "
    "Non inventare impegni, date o fatti che non ti sono stati detti. ";
inline constexpr const char* kDeviceBase =
    "Sei l'assistente che scrive le risposte ai messaggi di chi usa Orlea, in italiano, come le "
    "scriverebbe lui. Rispondi solo con il testo del messaggio da mandare, senza virgolette e "
    "senza spiegazioni. Non inventare impegni, date o fatti che non ti sono stati detti. ";
inline constexpr const char* kEmailForm = "È un'email: saluto breve, testo, chiusura.";
inline constexpr const char* kSignaturePart = " Firma: ";
inline constexpr const char* kChatForm = "È una chat: breve e naturale.";
inline constexpr const char* kStylePart = "Come risponde chi usa Orlea: ";
inline constexpr const char* kIntentPart = "Cosa vuole rispondere: ";
inline constexpr const char* kClaudeDraftPart =
    "La sua bozza, da migliorare mantenendo il senso e una lunghezza simile:\n";
inline constexpr const char* kDeviceDraftPart =
    "La sua bozza, da migliorare mantenendo il senso e la lunghezza simile:\n";
inline constexpr const char* kAskForReply = "Scrivi la risposta più adatta.";

}  // namespace zirta::agent_texts
