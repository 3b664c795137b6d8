// Arabic text as the grammar reads it: marks and tatweel removed, Arabic-Indic digits read as
// digits, and each word with a folded key (one alef, ي for ى, ه for ة, lower-case Latin) that the
// word lists are written in. Names keep their own spelling; only matching uses the keys.
import { dualMultipliers, fractions, multipliers, numberWords } from "./lexicon.ts";

export interface Token {
  /** The word as written, without marks. */
  text: string;
  /** The folded form that matching compares. */
  key: string;
  kind: "word" | "number" | "mark";
  /** The value of a number token. */
  value?: number;
}

const marks = /[\u0610-\u061A\u064B-\u065F\u0670\u06D6-\u06ED\u0640]/g;

export function stripMarks(text: string): string {
  return text.replace(marks, "");
}

export function latinDigits(text: string): string {
  return text
    .replace(/[\u0660-\u0669]/g, (d) => String(d.charCodeAt(0) - 0x0660))
    .replace(/[\u06F0-\u06F9]/g, (d) => String(d.charCodeAt(0) - 0x06F0))
    .replace(/\u066B/g, ".")
    .replace(/\u066C/g, ",");
}

export function fold(text: string): string {
  return stripMarks(latinDigits(text))
    .replace(/[أإآٱ]/g, "ا")
    .replace(/ى/g, "ي")
    .replace(/ة/g, "ه")
    .replace(/ؤ/g, "و")
    .replace(/ئ/g, "ي")
    .toLowerCase();
}

/** A folded word without its article: "السكر" → "سكر". */
export function bare(key: string): string {
  return key.startsWith("ال") && key.length > 3 ? key.slice(2) : key;
}

// A number: digits with "," thousands groups or a decimal part.
const numberPattern = /^\d{1,3}(,\d{3})+(\.\d+)?$|^\d+(\.\d+)?$/;
// A letter glued to digits ("ب60", "و2") comes apart: the letter, then the number.
const piece = /\d+(?:[.,]\d+)*|[+]?\d+|[\p{L}\p{M}$]+|[^\s\p{L}\p{N}]/gu;

export function tokenize(input: string): Token[] {
  const text = stripMarks(latinDigits(input));
  const tokens: Token[] = [];
  for (const [raw] of text.matchAll(piece)) {
    if (/^\+?\d/.test(raw)) {
      // "1.5" is one and a half; "15,000" and "15.000.000"-like groups are thousands; "+249…" is
      // a phone number.
      const digits = raw.replace(/^\+/, "");
      const cleaned = numberPattern.test(digits) ? digits.replace(/,/g, "") : digits.replace(/[.,]/g, "");
      tokens.push({ text: raw, key: raw, kind: "number", value: Number(cleaned) });
    } else if (/^[\p{L}$]/u.test(raw)) {
      const key = fold(raw);
      // "وعشرين", "ونص": the "و" of an amount that goes on is a word of its own.
      if (key.length > 2 && key.startsWith("و") && isAmountWord(key.slice(1))) {
        tokens.push({ text: "و", key: "و", kind: "word" });
        tokens.push({ text: raw.slice(1), key: key.slice(1), kind: "word" });
      } else {
        tokens.push({ text: raw, key, kind: "word" });
      }
    } else {
      tokens.push({ text: raw, key: raw, kind: "mark" });
    }
  }
  return tokens;
}

const isAmountWord = (key: string) =>
  [numberWords, multipliers, dualMultipliers, fractions].some((t) => t[key] !== undefined);

export const isWord = (token: Token | undefined): token is Token => token?.kind === "word";
export const isNumber = (token: Token | undefined): token is Token => token?.kind === "number";

/** Words joined back into text, as the user wrote them. */
export function joinWords(tokens: Token[]): string {
  return tokens.map((t) => t.text).join(" ").replace(/\s+([،,.!؟?:])/g, "$1").trim();
}
