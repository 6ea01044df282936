// Texts and times of the scene: waiting times, times of day, the next tide, the hour's look,
// the scene's address and the encoding of API parameters. Pure functions, no DOM.

import { WORDS } from './texts.js';

// How long somebody has waited, in the words the rest of Orlea uses: "40 min", "5 h",
// "da ieri", "da 3 giorni". Hours below zero or not numbers count as 0.
export function age(hours) {
  const h = Number.isFinite(hours) && hours > 0 ? hours : 0;
  if (h < 1) return WORDS.minutesShort(Math.trunc(h * 60));
  if (h < 24) return WORDS.hours(Math.trunc(h));
  const days = Math.trunc(h / 24);
  return days === 1 ? WORDS.sinceYesterday : WORDS.sinceDays(days);
}

// Minutes after midnight of a time text "18:30" (also "7:5"); null when it is not a time.
export function minutesOf(text) {
  if (typeof text !== 'string') return null;
  const m = /^\s*\+?(\d{1,2})\s*:\s*\+?(\d{1,2})\s*$/.exec(text);
  if (!m) return null;
  const h = Number(m[1]);
  const min = Number(m[2]);
  if (h > 23 || min > 59) return null;
  return h * 60 + min;
}

// "09:30" of minutes after midnight: two digits each, as Orlea writes every time of day.
export function hm(minutes) {
  const m = ((Math.round(minutes) % 1440) + 1440) % 1440;
  return `${String(Math.floor(m / 60)).padStart(2, '0')}:${String(m % 60).padStart(2, '0')}`;
}

// The time of day of a moment in seconds since 1970, in the page's local time.
export function clock(seconds) {
  const d = new Date(seconds * 1000);
  return hm(d.getHours() * 60 + d.getMinutes());
}

// The next tide after `now` (a Date) for the settings' JSON form: {name, at: "18:30",
// tomorrow}. Null when both tides are off or the settings are not known yet.
export function nextTide(settings, now) {
  if (!settings) return null;
  const tides = [];
  if (settings.mattino) tides.push({ name: 'mattino', minutes: minutesOf(settings.oraMattino) });
  if (settings.sera) tides.push({ name: 'sera', minutes: minutesOf(settings.oraSera) });
  const valid = tides.filter((t) => t.minutes !== null);
  if (valid.length === 0) return null;
  const nowMinutes = now.getHours() * 60 + now.getMinutes();
  valid.sort((a, b) => a.minutes - b.minutes);
  const today = valid.find((t) => t.minutes > nowMinutes);
  const next = today || valid[0];
  return { name: next.name, at: hm(next.minutes), tomorrow: !today };
}

export function nextTideText(tide) {
  if (!tide) return WORDS.tidesOff;
  return tide.tomorrow ? WORDS.nextTideTomorrow(tide.at) : WORDS.nextTide(tide.at);
}

// The look that the hour gives the page: "mattino" 5-11, "giorno" 11-17, "sera" 17-21,
// "notte" otherwise. Hours outside 0-23 wrap.
export function phaseOf(hour) {
  const h = ((Math.trunc(hour) % 24) + 24) % 24;
  if (h >= 5 && h < 11) return 'mattino';
  if (h >= 11 && h < 17) return 'giorno';
  if (h >= 17 && h < 21) return 'sera';
  return 'notte';
}

// The scene's address fragment, "#demo&h=21&benvenuto" or "#x&h=7": {demo, hour (null when
// absent or not an hour), welcome}. The hour may be "21", "21:30" or "21.5" and may arrive
// percent-encoded.
export function parseHash(hash) {
  const parts = String(hash || '').replace(/^#/, '').split('&').filter((p) => p !== '');
  const out = { demo: parts[0] === 'demo', hour: null, welcome: false };
  for (const part of parts.slice(1)) {
    const eq = part.indexOf('=');
    const name = eq < 0 ? part : part.slice(0, eq);
    let value = eq < 0 ? '' : part.slice(eq + 1);
    try {
      value = decodeURIComponent(value.replace(/\+/g, ' '));
    } catch {
      value = '';
    }
    if (name === 'benvenuto') out.welcome = true;
    if (name === 'h' && out.hour === null) {
      const m = /^\s*(\d{1,2})(?:[:.,]\d*)?\s*$/.exec(value);
      if (m && Number(m[1]) < 24) out.hour = Number(m[1]);
    }
  }
  return out;
}

// Parameters as the orlea scheme reads them: "&"-separated name=value pairs, values
// percent-encoded as UTF-8, space as "+". Absent (undefined or null) values are left out;
// booleans travel as "1" and "0".
export function encodeQuery(params) {
  const q = new URLSearchParams();
  for (const [name, value] of Object.entries(params || {})) {
    if (value === undefined || value === null) continue;
    q.append(name, typeof value === 'boolean' ? (value ? '1' : '0') : String(value));
  }
  return q.toString();
}

// A whole number with the Italian thousands separator.
export function count(n) {
  return new Intl.NumberFormat('it-IT').format(Math.round(Number(n) || 0));
}

// "1 messaggio" / "3 messaggi".
export function plural(n, one, many) {
  return `${count(n)} ${n === 1 ? one : many}`;
}

// Minutes given back, in the one form of durations: "45 min", "2 h 51 min", "3 h".
export function minutesShort(minutes) {
  const m = Math.max(0, Math.round(Number(minutes) || 0));
  if (m < 60) return WORDS.minutesShort(m);
  const rest = m % 60;
  return rest === 0 ? WORDS.hoursShort(Math.floor(m / 60)) : WORDS.hoursMinutesShort(Math.floor(m / 60), rest);
}
