// The word rules run on every waiting message: their cost must stay close to the one thing they
// cannot avoid, lower-casing the text. Prints the ratio of asksSomething + closesConversation
// to lower-casing alone over a corpus of everyday Italian chat messages (goal: at most 2).
#include <cstdio>
#include <string>
#include <vector>

#include "testing/ratio_reporter.h"
#include "zirta/core/text_rules.h"
#include "zirta/core/unicode.h"

namespace {

// Built once on the first call and shared by both benchmarks, so each runs over the same 30
// messages and building them stays out of the timings.
const std::vector<std::string>& corpus() {
  static const std::vector<std::string> messages = {
      "Ciao! Stasera ci sei per la cena da Marco?",
      "Grazie mille, sei stata gentilissima 🙏",
      "ok",
      "Ho lasciato le chiavi dal portiere, passi tu a prenderle domani mattina",
      "Mi dici a che ora arriva il treno? Così ti vengo a prendere",
      "Perfetto, a domani allora!",
      "Hai visto la mail del condominio? Vogliono rifare il tetto entro marzo",
      "👍",
      "Buonanotte ❤️",
      "Sono in ritardo di dieci minuti, scusa, c'è traffico sulla tangenziale",
      "Fammi sapere se ti va bene sabato pomeriggio per il trasloco",
      "La mamma chiede se a Natale venite voi o andiamo noi",
      "Tranquilla, nessun problema",
      "Ti ho mandato il preventivo dell'idraulico, costa un po' ma sembra serio",
      "Quando riesci chiamami, ti devo raccontare una cosa",
      "Haha troppo forte 😂😂",
      "Domani c'è sciopero dei mezzi, ricordati di uscire prima",
      "Riesci a passare in farmacia? Mi servono le gocce per Giulia",
      "Va bene, ci vediamo alle 8 davanti al cinema",
      "Ecco le foto della gita al lago, sono venute benissimo",
      "Certo, nessun problema, te lo porto lunedì",
      "Che ne pensi del nuovo ristorante in via Garibaldi?",
      "Ho finito il libro che mi avevi prestato, è bellissimo. Te lo riporto giovedì",
      "Sei libero venerdì sera? Facciamo un aperitivo con Luca e Sara",
      "Ottimo lavoro oggi alla riunione, il cliente era contentissimo",
      "Il pacco è arrivato ma la scatola era tutta rovinata",
      "Puoi mandarmi il codice del wifi di casa tua?",
      "Baci a tutti e buone vacanze ☀️🏖️",
      "Ricordati che giovedì c'è il colloquio con la maestra alle 17:30",
      "Come va con la schiena? Sei andato dal fisioterapista?",
  };
  return messages;
}

void LowerCasingAlone(benchmark::State& state) {
  for (auto _ : state) {
    // DoNotOptimize keeps each lowered copy from being discarded as unused, so the loop measures
    // real work.
    for (const std::string& m : corpus()) benchmark::DoNotOptimize(zirta::lowerCase(m));
  }
}
BENCHMARK(LowerCasingAlone);

void AsksAndCloses(benchmark::State& state) {
  for (auto _ : state) {
    for (const std::string& m : corpus()) {
      // asksSomething returns on "?" before making any lower-cased copy, so the pair can cost less
      // than two lower-casings.
      benchmark::DoNotOptimize(zirta::asksSomething(m));
      benchmark::DoNotOptimize(zirta::closesConversation(m));
    }
  }
}
BENCHMARK(AsksAndCloses);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The reporter collects the time of each benchmark so main can read them back by name after the
  // run.
  zirta::testing::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  double base = reporter.time("LowerCasingAlone");
  double rules = reporter.time("AsksAndCloses");
  // A missing or zero time would make the ratio meaningless, so nothing is printed then.
  if (base > 0 && rules > 0) {
    std::printf("rapporto regole / minuscole: %.2f (obiettivo: al massimo 2)\n", rules / base);
  }
  benchmark::Shutdown();
  // The exit status is 0 whatever the ratio: the goal of at most 2 is reported, not enforced.
  return 0;
}
