// The demo scene: made-up data in the very shapes the API answers, and a stand-in for the API
// that answers from it, so that `#demo` shows and plays the whole scene without one call.
// Every answer is a fresh copy; actions change the demo's own state only.

import { incidentsOf } from './history.js';

const HOUR = 3600;

function debts() {
  const row = (o) => ({
    key: '',
    canale: 'WhatsApp',
    chi: '',
    testo: '',
    eta: '',
    ore: 1,
    domanda: false,
    nonLetti: 1,
    handle: '',
    tenuto: false,
    link: '',
    onda: '',
    cosa: '',
    bozza: '',
    ...o,
  });
  return [
    row({
      key: 'wa:393471112233',
      chi: 'Giulia Ferri',
      testo: 'Ciao! Mi serve entro stasera la conferma per la sala di giovedì, altrimenti la danno via. Ci sei?',
      ore: 3.4,
      domanda: true,
      nonLetti: 2,
      handle: '+39 347 111 2233',
      onda: 'una scadenza: entro stasera',
      cosa: 'Conferma della sala per giovedì entro stasera',
      bozza: 'Ciao Giulia, sì: confermo la sala per giovedì. Grazie di avermelo ricordato!',
    }),
    row({
      key: 'tel:+393389998877',
      canale: 'Chiamate',
      chi: 'Mamma',
      testo: 'Due chiamate perse',
      ore: 1.2,
      nonLetti: 2,
      handle: '+39 338 999 8877',
      onda: 'una persona importante ha chiamato due volte',
    }),
    row({
      key: 'msg:marco',
      canale: 'Messaggi',
      chi: 'Marco Bellini',
      testo: 'Sabato andiamo al mare con i ragazzi, venite anche voi? Partiamo verso le nove.',
      ore: 26,
      domanda: true,
      handle: 'marco.bellini@icloud.com',
      tenuto: true,
      cosa: 'Se venite al mare sabato',
      bozza: 'Che bella idea! Ci sentiamo venerdì per organizzarci.',
    }),
    row({
      key: 'mail:preventivo',
      canale: 'Email',
      chi: 'Studio Arcadia',
      testo: 'Preventivo ristrutturazione: trova in allegato la proposta aggiornata. Può dirci se le cifre le tornano?',
      ore: 50,
      domanda: true,
      handle: 'info@studioarcadia.it',
      link: 'message://%3Cpreventivo-2291%40studioarcadia.it%3E',
      cosa: 'Se le cifre del preventivo tornano',
      bozza: 'Buongiorno, grazie per la proposta. La guardo con calma e vi rispondo entro venerdì.',
    }),
    row({
      key: 'wa:393405556677',
      chi: 'Luca Moretti',
      testo: 'Mi presti il trapano nel weekend? Te lo riporto lunedì',
      ore: 7.5,
      domanda: true,
      handle: '+39 340 555 6677',
      cosa: 'Il trapano per il weekend',
      bozza: 'Certo, passa pure a prenderlo sabato mattina.',
    }),
    row({
      key: 'grp:cena',
      canale: 'Gruppo',
      chi: 'Cena di classe · Sara',
      testo: 'Allora chi c’è venerdì 19? Serve il numero per prenotare la pizzeria.',
      ore: 20,
      domanda: true,
      nonLetti: 14,
      cosa: 'Se ci sei alla cena di venerdì 19',
    }),
    row({
      key: 'msg:elena',
      canale: 'Messaggi',
      chi: 'Elena',
      testo: 'Ho visto le foto, sono bellissime. Grazie ancora per ieri sera!',
      ore: 30,
      handle: '+39 333 444 5566',
    }),
    row({
      key: 'mail:condominio',
      canale: 'Email',
      chi: 'Amministrazione condominio',
      testo: 'Convocazione assemblea ordinaria del 22 gennaio, ordine del giorno in allegato.',
      ore: 80,
      handle: 'amministrazione@condominiovialeverdi.it',
      link: 'message://%3Cassemblea-22%40condominiovialeverdi.it%3E',
    }),
  ];
}

function stars() {
  const item = (titolo, stato, luce, quando = '', link = '') => ({ titolo, stato, luce, quando, link });
  return [
    {
      id: 'vercel',
      nome: 'Vercel',
      luce: 'broken',
      riassunto: '1 deploy con un problema',
      voci: [
        item('atlante-web · production', 'build fallita: modulo mancante', 'broken', '25 min', 'https://vercel.com'),
        item('orto-app · production', 'online', 'ok', '3 h', 'https://vercel.com'),
      ],
      link: 'https://www.vercel-status.com',
      metrica: { etichetta: 'deploy oggi', testo: '7', ritmo: 7 },
    },
    {
      id: 'stripe',
      nome: 'Stripe',
      luce: 'warn',
      riassunto: 'qualche rallentamento',
      voci: [item('Pagamenti con carta', 'ritardi nelle notifiche webhook', 'warn', '40 min', 'https://status.stripe.com')],
      link: 'https://status.stripe.com',
    },
    {
      id: 'github',
      nome: 'GitHub',
      luce: 'ok',
      riassunto: 'tutto funziona · 4 repository, CI verde',
      voci: [item('atlante-web', 'CI verde', 'ok', '1 h'), item('orto-app', 'CI verde', 'ok', 'da ieri')],
      link: 'https://www.githubstatus.com',
    },
    { id: 'supabase', nome: 'Supabase', luce: 'ok', riassunto: 'tutto funziona', voci: [], link: 'https://status.supabase.com' },
    { id: 'claude', nome: 'Claude', luce: 'ok', riassunto: 'tutto funziona', voci: [], link: 'https://status.anthropic.com' },
    { id: 'sentry', nome: 'Sentry', luce: 'ok', riassunto: '2 progetti, tutto bene', voci: [], link: 'https://status.sentry.io' },
    { id: 'cloudflare', nome: 'Cloudflare', luce: 'ok', riassunto: 'tutto funziona', voci: [], link: 'https://www.cloudflarestatus.com' },
    { id: 'openai', nome: 'OpenAI', luce: 'ok', riassunto: 'tutto funziona', voci: [], link: 'https://status.openai.com' },
    { id: 'posthog', nome: 'PostHog', luce: 'off', riassunto: 'nessuna risposta', voci: [], link: 'https://status.posthog.com' },
    { id: 'resend', nome: 'Resend', luce: 'quiet', riassunto: 'nessuna pagina di stato da leggere', voci: [], link: '' },
  ];
}

function constellations() {
  return [
    { nome: 'atlante-web', percorso: '/home/anna/Documenti/atlante-web', servizi: ['github', 'sentry', 'stripe', 'supabase', 'vercel'], nascosta: false },
    { nome: 'orto-app', percorso: '/home/anna/Documenti/orto-app', servizi: ['claude', 'github', 'resend', 'vercel'], nascosta: false },
    { nome: 'vecchio-blog', percorso: '/home/anna/Documenti/vecchio-blog', servizi: ['cloudflare', 'github'], nascosta: true },
  ];
}

function catalog() {
  const s = (id, nome, cat, o = {}) => ({
    id,
    nome,
    cat,
    visibile: false,
    collegato: false,
    stato: true,
    account: false,
    collegabile: false,
    ...o,
  });
  return [
    s('claude', 'Claude', 'ai', { visibile: true, collegato: true }),
    s('openai', 'OpenAI', 'ai', { visibile: true }),
    s('mistral', 'Mistral', 'ai'),
    s('github', 'GitHub', 'codice', { visibile: true, collegabile: true }),
    s('vercel', 'Vercel', 'codice', { visibile: true, collegabile: true, account: true }),
    s('netlify', 'Netlify', 'codice', { collegabile: true }),
    s('cloudflare', 'Cloudflare', 'codice', { visibile: true, collegabile: true }),
    s('render', 'Render', 'codice', { collegabile: true }),
    s('supabase', 'Supabase', 'dati', { visibile: true, collegabile: true }),
    s('planetscale', 'PlanetScale', 'dati'),
    s('sentry', 'Sentry', 'analisi', { visibile: true, collegabile: true, account: true }),
    s('posthog', 'PostHog', 'analisi', { visibile: true, collegabile: true }),
    s('stripe', 'Stripe', 'vendite', { visibile: true, collegabile: true }),
    s('linear', 'Linear', 'lavoro'),
    s('notion', 'Notion', 'lavoro'),
    s('figma', 'Figma', 'design'),
    s('resend', 'Resend', 'comunicazione', { visibile: true, stato: false }),
    s('twilio', 'Twilio', 'comunicazione'),
  ];
}

// Two weeks of snapshots every two hours: Vercel broke an hour ago and once last week, Stripe
// has been slow since this morning, Supabase had a short trouble five days ago.
function history(now) {
  const out = [];
  const start = now - 14 * 24 * HOUR;
  for (let t = start + HOUR; t <= now; t += 2 * HOUR) {
    const ago = (now - t) / HOUR;
    const s = {
      github: 'ok',
      vercel: ago < 1.5 ? 'broken' : ago > 150 && ago < 156 ? 'broken' : ago > 156 && ago < 160 ? 'warn' : 'ok',
      stripe: ago < 5 ? 'warn' : 'ok',
      supabase: ago > 118 && ago < 121 ? 'warn' : 'ok',
      claude: ago > 250 && ago < 254 ? 'warn' : 'ok',
      sentry: 'ok',
      cloudflare: 'ok',
      openai: 'ok',
      posthog: ago < 30 ? 'off' : 'ok',
      resend: 'quiet',
    };
    out.push({ t, s });
  }
  return out;
}

const SETTINGS = {
  sera: true,
  oraSera: '18:30',
  mattino: true,
  oraMattino: '9:00',
  whatsapp: true,
  gruppi: true,
  email: true,
  messaggi: true,
  stelleNascoste: ['mistral'],
  stelleAggiunte: ['openai'],
  avvisi: 'auto',
  benvenuto: true,
  versione: '1.4.0',
  vista: '1.4.0',
  vip: ['Mamma', 'Giulia Ferri'],
  chiamate: true,
  silenzio: true,
  silenzioFeriali: true,
  minuti: 3,
  stile: 'Diretto e gentile, frasi brevi, niente formule di cortesia inutili.',
  firma: 'Anna',
  motore: 'apple',
  apple: true,
  claudeCode: true,
};

const TOKEN_STEPS = {
  vercel: [
    'Apri la pagina dei token di Vercel.',
    'Premi Create Token. Nome: Orlea. Scope: il tuo account o il team dei progetti. Scadenza: quella che preferisci.',
    'Copia il token (Vercel lo mostra una volta sola) e incollalo qui.',
  ],
};

// The demo's stores: the four of the Mac, found and read, with what the payload counted.
function demoSources(w) {
  const rows = [
    ['messaggi', 'Messaggi', ['messaggi'], '~/Library/Messages/chat.db', 'Messaggi', 4],
    ['whatsapp', 'WhatsApp', ['whatsapp', 'gruppi'], '~/Library/Group Containers/group.net.whatsapp.WhatsApp.shared/ChatStorage.sqlite', 'WhatsApp', 10],
    ['email', 'Mail', ['email'], '~/Library/Mail/V*/MailData/Envelope Index', 'Mail', 5],
    ['chiamate', 'Chiamate', ['chiamate'], '~/Library/Application Support/CallHistoryDB/CallHistory.storedata', 'Messaggi', 1],
  ];
  const fonti = rows.map(([id, nome, interruttori, cercataIn, applicazione, n]) => {
    const accesa = interruttori.some((k) => w.settings[k] === true);
    return {
      id, nome, interruttori, accesa, cercataIn,
      percorso: cercataIn.replace('~', '/home/demo').replace('V*', 'V10'),
      trovata: true, stato: accesa ? 'letta' : 'spenta',
      testo: accesa ? `letta, ${n} conversazioni con messaggi da leggere` : 'spenta in Impostazioni',
      problema: '', consiglio: '', conversazioni: accesa ? n : 0, applicazione,
    };
  });
  const accese = fonti.filter((f) => f.accesa).length;
  return { fonti, leggibili: accese, accese };
}

// A new demo world; `now` in seconds since 1970.
export function demoWorld(now = Date.now() / 1000) {
  const hist = history(now);
  return {
    now,
    payload: {
      elenco: debts(),
      chiuse: 6,
      lette: { Messaggi: 4, WhatsApp: 7, Gruppo: 3, Email: 5, Chiamate: 1 },
      problemi: [],
      modello: true,
      accesso: true,
      salvata: now - 40,
      firma: 'demo',
    },
    stars: stars(),
    constellations: constellations(),
    catalog: catalog(),
    history: hist,
    week: { arrivati: 142, nelSilenzio: 61, onde: 4, minuti: 171 },
    settings: structuredClone(SETTINGS),
    extensions: { signal: true },
    silence: {
      scorciatoie: true,
      voluto: true,
      acceso: true,
      nonDisturbare: true,
      dalle: '9:00',
      alle: '18:30',
      sospesoFino: null,
    },
    desktop: {
      conScorciatoie: false,
      desktop: 'GNOME',
      server: 'gnome-shell',
      commutabile: true,
      modoMancante: false,
      ondeVisibili: true,
    },
    update: {
      canale: 'release',
      versione: '1.4.0',
      build: 1765700000,
      stato: 'disponibile Orlea 1.5.0',
      disponibile: '1.5.0',
      note: 'Le stelle mostrano le ultime due settimane.',
    },
    left: new Set(),
    kept: new Set(['msg:marco']),
    hiddenConstellations: new Set(['vecchio-blog']),
  };
}

// The weeks a page would have seen before this one, oldest first.
export function demoWeeks() {
  return [
    ['2026-W45', 118, 40, 6, 102],
    ['2026-W46', 131, 52, 5, 141],
    ['2026-W47', 97, 38, 2, 108],
    ['2026-W48', 150, 66, 7, 177],
    ['2026-W49', 124, 57, 3, 162],
    ['2026-W50', 139, 63, 5, 174],
  ].map(([settimana, arrivati, nelSilenzio, onde, minuti]) => ({ settimana, arrivati, nelSilenzio, onde, minuti }));
}

const copy = (v) => structuredClone(v);

// The demo's answer to a route, in the shape Orlea gives it.
export function demoAnswer(world, route, params = {}) {
  const w = world;
  switch (route) {
    case 'zirta':
    case 'leggi':
    case 'mail': {
      const p = copy(w.payload);
      p.elenco = p.elenco
        .filter((r) => !w.left.has(r.key))
        .map((r) => ({ ...r, tenuto: w.kept.has(r.key) }));
      if (route === 'zirta' && params.cache === '1') p.daCache = true;
      return p;
    }
    case 'stelle':
      return { stelle: copy(w.stars.filter((s) => !w.settings.stelleNascoste.includes(s.id))) };
    case 'costellazioni':
      if (typeof params.nascondi === 'string') {
        if (params.on === '1') w.hiddenConstellations.add(params.nascondi);
        else w.hiddenConstellations.delete(params.nascondi);
      }
      return {
        costellazioni: w.constellations.map((c) => ({ ...copy(c), nascosta: w.hiddenConstellations.has(c.nome) })),
      };
    case 'catalogo':
      return {
        servizi: w.catalog.map((s) => ({
          ...s,
          visibile:
            !w.settings.stelleNascoste.includes(s.id) &&
            (s.visibile || w.settings.stelleAggiunte.includes(s.id)),
        })),
      };
    case 'storia':
      return { storia: copy(w.history), problemi: incidentsOf(w.history) };
    case 'cielo': {
      const sky = w.sky || (w.sky = { seguite: [], pagine: [], regole: { soglia: 1, ripresa: 0, avvisaGuardare: false }, componenti: {} });
      const out = copy(sky);
      if (typeof params.segui === 'string') {
        const on = params.on !== '0';
        sky.seguite = sky.seguite.filter((id) => id !== params.segui).concat(on ? [params.segui] : []);
        out.seguite = copy(sky.seguite);
        out.esito = on ? 'Seguo la stella: ti avviso a ogni cambio di luce.' : 'Non la seguo più.';
      }
      if (typeof params.aggiungi === 'string') out.errore = 'Nella demo non si aggiungono pagine.';
      return out;
    }
    case 'settimana':
      return copy(w.week);
    case 'settings':
      if (typeof params.body === 'string') {
        try {
          const b = JSON.parse(params.body);
          for (const [k, v] of Object.entries(b)) {
            if (k === 'minuti' && Number.isInteger(v)) w.settings.minuti = Math.min(30, Math.max(1, v));
            else if ((k === 'oraSera' || k === 'oraMattino') && !/^\d{1,2}:\d{1,2}$/.test(v)) continue;
            else if (k in w.settings && typeof v === typeof w.settings[k]) w.settings[k] = v;
          }
        } catch {
          // Invalid JSON is ignored, as Orlea does.
        }
      }
      w.silence.acceso = w.settings.silenzio;
      return copy(w.settings);
    case 'iphone':
      return {
        cartellaScelta: '',
        cercatoIn: ['~/iPhone', '~/Backup', '~/Documenti'],
        trovato: true,
        cartella: '~/iPhone/00008030-001A2B3C4D5E802E',
        quando: '5 h fa',
        giorni: 0,
        cifrato: false,
        aperto: true,
        strumento: true,
        telefono: false,
        righe: [],
      };
    case 'desktop':
      return copy(w.desktop);
    case 'silenzio': {
      if (params.azione === 'sospendi') w.silence.sospesoFino = Date.now() / 1000 + 3600;
      if (params.azione === 'riprendi') w.silence.sospesoFino = null;
      const out = copy(w.silence);
      out.voluto = w.settings.silenzio && !w.silence.sospesoFino;
      out.acceso = w.settings.silenzio;
      if (params.azione === 'prepara') out.file = 2;
      if (['sospendi', 'riprendi', 'applica'].includes(params.azione)) out.esito = out.voluto ? 'acceso' : 'spento';
      return out;
    }
    case 'azione':
      if (params.tipo === 'lascia') w.left.add(params.key);
      else if (params.tipo === 'riprendi') w.left.delete(params.key);
      else if (params.tipo === 'tieni') w.kept.add(params.key);
      else if (params.tipo === 'molla') w.kept.delete(params.key);
      else if (params.tipo !== 'apri') return { error: 'azione sconosciuta' };
      return { ok: true };
    case 'riscrivi': {
      const draft = String(params.bozza || '').trim() || 'Ciao, ti rispondo appena posso.';
      const intent = String(params.intento || '').trim();
      return { testo: intent ? `${draft} (${intent})` : draft.replace(/!$/, '.') };
    }
    case 'invia':
      if (!String(params.testo || '').trim()) return { errore: 'Il messaggio è vuoto' };
      if (params.key) w.left.add(params.key);
      return { ok: true, dove: params.canale === 'Email' ? 'Mail' : params.canale === 'Messaggi' ? 'Messaggi' : 'WhatsApp' };
    case 'claude':
      return { ok: true, dove: 'terminale', progetto: 'atlante-web' };
    case 'prova':
      return { dove: 'desktop' };
    case 'aggiornamento':
      return copy(w.update);
    case 'aggiorna':
      return { errore: 'Nella demo non si installa nulla.' };
    case 'account': {
      const id = String(params.id || '');
      const entry = w.catalog.find((s) => s.id === id && s.collegabile);
      if (params.azione === 'collega') {
        if (!String(params.token || '').trim()) return { errore: 'Incolla il token prima di collegare.' };
        if (entry) entry.account = true;
        return { ok: true, stella: {} };
      }
      if (params.azione === 'scollega') {
        if (entry) entry.account = false;
        return { ok: true };
      }
      if (!entry) return { collegabile: false };
      return {
        id,
        token: id === 'github' ? 'Fine-grained token' : 'Access Token',
        dove: `https://${id}.com`,
        consiglio: 'Permessi in sola lettura bastano.',
        passi: TOKEN_STEPS[id] || ['Apri la pagina dei token.', 'Crea un token di sola lettura.', 'Copialo e incollalo qui.'],
        collegato: entry.account,
        unclic: id === 'github',
      };
    }
    case 'github-oauth':
      if (params.azione !== 'attendi') return { codice: 'ORLA-2026', dove: 'https://github.com/login/device' };
      w.catalog.find((s) => s.id === 'github').account = true;
      return { ok: true };
    case 'estensioni':
      if (typeof params.body === 'string') {
        try {
          const b = JSON.parse(params.body);
          if (typeof b.signal === 'boolean') w.extensions.signal = b.signal;
        } catch {
          // Invalid JSON is ignored, as Orlea does.
        }
      }
      return {
        ...copy(w.extensions),
        modelloLocale: 'http://127.0.0.1:11434/v1',
        modelloLocaleNome: '',
        motori: { apple: true, claude: true, claudePercorso: '/usr/local/bin/claude', inUso: w.settings.motore },
      };
    case 'apri':
    case 'accesso':
      return {};
    case 'fonti':
      return demoSources(w);
    case 'conversazione':
      return { apre: true, apertura: `Aperta in ${params.canale === 'Email' ? 'Mail' : params.canale || 'Messaggi'}.`, invia: true, invio: '' };
    case 'copia':
      return { ok: true };
    default:
      return { error: 'non trovato' };
  }
}

// A fetch-shaped stand-in: the page's API layer calls it exactly as it calls the window's.
export function demoFetch(world) {
  return async (url, init = {}) => {
    const u = new URL(url, 'http://demo.invalid');
    const params = Object.fromEntries(new URLSearchParams(init.body ? String(init.body) : u.search));
    const route = u.pathname.replace(/^\/api\//, '');
    const slow =
      route === 'leggi' || route === 'mail' || params.force === '1' || params.azione === 'attendi' ? 2500 : 30;
    await new Promise((r) => setTimeout(r, slow));
    const body = demoAnswer(world, route, params);
    const status = body.error === 'non trovato' ? 404 : 200;
    return { status, text: async () => JSON.stringify(body) };
  };
}
