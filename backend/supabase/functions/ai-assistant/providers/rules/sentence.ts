// One command being read: its tokens, which of them a rule has used, and the lookups the rules
// share (verbs, amounts, currencies, names).
import type { Command } from "../types.ts";
import * as words from "./lexicon.ts";
import { readAmount, startsAmount } from "./numbers.ts";
import { canonical, type NameMatch, readName } from "./names.ts";
import { bare, isNumber, isWord, joinWords, type Token, tokenize } from "./text.ts";

/** What earlier answers to questions fixed (see questions.ts). */
export interface Answers {
  direction?: "we_owe" | "owed_to_us";
  amount?: number;
  customer?: string;
  notebook?: string;
  currency?: string;
  row?: number;
  colour?: "green" | "purple" | "red";
}

export type Slot = keyof Answers;

// Words that end a name that is not in the context's list.
const nameStops = [
  words.wholeNotebookWords,
  words.thisWords,
  words.weOwe,
  words.owedToUs,
  words.debtWords,
  words.amountWords,
  words.descriptionMarkers,
  words.priceWords,
  words.notebookWords,
  words.pageWords,
  words.unitWords,
  words.dualUnits,
  words.eachWords,
  words.fillerWords,
  words.balanceWords,
  words.totalWords,
  words.customerWords,
  words.rowWords,
  words.toWords,
  words.quantityWords,
];

export class Sentence {
  readonly tokens: Token[];
  private readonly used = new Set<number>();

  constructor(readonly command: Command, readonly answers: Answers = {}, text: string = command.text) {
    this.tokens = tokenize(text);
  }

  get mode() {
    return this.command.mode;
  }

  get context() {
    return this.command.context;
  }

  key(i: number): string {
    const t = this.tokens[i];
    return isWord(t) ? t.key : "";
  }

  /** Index of the first unused word in `list` (from `from`), or -1. */
  find(list: Set<string>, from = 0): number {
    for (let i = from; i < this.tokens.length; i++) if (!this.used.has(i) && list.has(this.key(i))) return i;
    return -1;
  }

  has(...lists: Set<string>[]): boolean {
    return lists.some((list) => this.find(list) >= 0);
  }

  hasMark(...marks: string[]): boolean {
    return this.tokens.some((t) => t.kind === "mark" && marks.includes(t.text));
  }

  use(from: number, to = from + 1): void {
    for (let i = from; i < to; i++) this.used.add(i);
  }

  isUsed(i: number): boolean {
    return this.used.has(i);
  }

  /** Marks the leading verbs and fillers used; returns the index after them. */
  skipVerbs(...lists: Set<string>[]): number {
    let i = 0;
    while (i < this.tokens.length && [...lists, words.fillerWords].some((l) => l.has(this.key(i)))) this.use(i++);
    return i;
  }

  startsWith(list: Set<string>): boolean {
    let i = 0;
    while (words.fillerWords.has(this.key(i))) i++;
    return list.has(this.key(i));
  }

  isNameStop(j: number): boolean {
    const t = this.tokens[j];
    if (!isWord(t) || this.used.has(j)) return true;
    if (["و", "في", "الي", "من", "علي", "مع"].includes(t.key)) return true;
    if (this.currencyAt(j) !== undefined || startsAmount(this.tokens, j)) return true;
    return nameStops.some((list) => list.has(t.key)) || this.unitRef(j);
  }

  /** A unit word, also as "الكرتونة", "للجوال", "بالكيلو". */
  unitRef(j: number): boolean {
    const key = this.key(j);
    const forms = [key, bare(key), key.replace(/^(لل|بال|ل)/, ""), key.replace(/^ب/, "")];
    return forms.some((k) => words.unitWords.has(k));
  }

  /**
   * Whether an amount that "و" extended may end before token j: "ألف و500 دين" is 1,500, and so is
   * "ألف و500 للكرتونة" (a price per carton), but in "85 ألف و 2 شوال" the 2 counts sacks.
   */
  endsAmount = (j: number): boolean => {
    const t = this.tokens[j];
    if (!t || t.kind === "mark") return true;
    const k = t.key;
    if (words.unitWords.has(k) || words.dualUnits.has(k)) return false;
    return ["و", "علي", "من", "عند", "ل"].includes(k) || this.currencyAt(j) !== undefined || words.weOwe.has(k) ||
      words.owedToUs.has(k) ||
      words.debtWords.has(k) || words.descriptionMarkers.has(k) || words.notebookWords.has(k) ||
      words.pageWords.has(k) || this.unitRef(j) || words.eachWords.has(k);
  };

  /** The first unused amount from `from` that is not a phone number: its value and tokens. */
  amount(from = 0): { value: number; start: number; end: number } | null {
    for (let i = from; i < this.tokens.length; i++) {
      if (this.used.has(i) || this.isPhone(i) || !startsAmount(this.tokens, i)) continue;
      const found = readAmount(this.tokens, i, this.endsAmount);
      if (found) return { value: found.value, start: i, end: found.end };
    }
    return null;
  }

  isPhone(i: number): boolean {
    const t = this.tokens[i];
    return isNumber(t) && /^(\+|0)\d{6,}$|^\d{9,}$/.test(t.text);
  }

  /** The first phone number, as written. */
  phone(): string | undefined {
    for (let i = 0; i < this.tokens.length; i++) {
      if (this.isPhone(i)) {
        this.use(i);
        const plus = this.tokens[i - 1]?.text === "+" ? "+" : "";
        return plus + this.tokens[i].text;
      }
    }
    return undefined;
  }

  /**
   * The currency code that token j names: an Arabic name ("دولار", "بالدولار") or a code of the
   * context (or any three Latin letters, which may name a currency the context does not have).
   */
  currencyAt(j: number): string | undefined {
    const t = this.tokens[j];
    if (!isWord(t)) return undefined;
    const key = t.key;
    for (const form of [key, key.replace(/^(ب|و)/, ""), bare(key.replace(/^(ب|و)/, ""))]) {
      if (words.currencyNames[form]) return words.currencyNames[form];
    }
    if (/^[a-z]{3}$/.test(key)) return key.toUpperCase();
    return undefined;
  }

  /** The first unused currency word, marked used. */
  currency(): string | undefined {
    for (let i = 0; i < this.tokens.length; i++) {
      if (this.used.has(i)) continue;
      const code = this.currencyAt(i);
      if (code) {
        this.use(i);
        // "جنيه سوداني", "دولار أمريكي"
        if (words.currencyAdjectives.has(this.key(i + 1))) this.use(i + 1);
        return code;
      }
    }
    return undefined;
  }

  /** A name starting at i (the first word possibly without its prefix), marked used. */
  name(i: number, known: string[], firstWord?: string, maxWords = 3): NameMatch | null {
    const found = readName(this.tokens, i, known, (j) => this.isNameStop(j), firstWord, maxWords);
    if (!found || !found.name) return null;
    this.use(i, found.end);
    return { ...found, name: canonical(found.name, known) };
  }

  /** The first name of the list that the unused words spell anywhere, marked used. */
  knownName(known: string[]): string | undefined {
    for (let i = 0; i < this.tokens.length; i++) {
      if (this.used.has(i) || !isWord(this.tokens[i])) continue;
      const found = readName(this.tokens, i, known, () => true);
      if (found?.known) {
        this.use(i, found.end);
        return found.name;
      }
    }
    return undefined;
  }

  /**
   * A notebook named after "دفتر"/"لدفتر"/"في دفتر", or one of the list with a preposition
   * ("ليعقوب", "في يعقوب"), marked used.
   */
  notebook(): string | undefined {
    const at = this.find(words.notebookWords);
    if (at < 0) return this.notebookOfList();
    // A notebook whose own title begins with the word: "دفتر المحل".
    const titled = readName(this.tokens, at, this.context.notebooks, () => true);
    if (titled?.known) {
      this.use(at, titled.end);
      return titled.name;
    }
    const next = this.tokens[at + 1];
    if (!isWord(next) || words.thisWords.has(next.key)) return undefined;
    const found = this.name(at + 1, this.context.notebooks);
    if (!found) return undefined;
    this.use(at);
    if (["في", "الي", "ل"].includes(this.key(at - 1))) this.use(at - 1);
    return found.name;
  }

  private notebookOfList(): string | undefined {
    const known = this.context.notebooks;
    for (let i = 0; i < this.tokens.length; i++) {
      const t = this.tokens[i];
      if (this.used.has(i) || !isWord(t)) continue;
      if (["في", "الي", "ل"].includes(t.key) && isWord(this.tokens[i + 1])) {
        const found = readName(this.tokens, i + 1, known, () => true);
        if (found?.known) {
          this.use(i, found.end);
          return found.name;
        }
      }
      const joined = /^(لل|ل|ب)/.exec(t.key)?.[0];
      if (joined && t.key.length > joined.length + 1) {
        const found = readName(this.tokens, i, known, () => true, t.text.slice(joined.length));
        if (found?.known) {
          this.use(i, found.end);
          return found.name;
        }
      }
    }
    return undefined;
  }

  /** A page number after "صفحة"/"الصفحة", marked used. */
  page(): number | undefined {
    const at = this.find(words.pageWords);
    if (at < 0) return undefined;
    this.use(at);
    if (this.key(at - 1) === "في") this.use(at - 1);
    const t = this.tokens[at + 1];
    if (isNumber(t) && Number.isInteger(t.value) && t.value! >= 1) {
      this.use(at + 1);
      return t.value;
    }
    return undefined;
  }

  /** Unused words (fillers and verbs left out) joined as written. */
  rest(from = 0, to = this.tokens.length): string {
    const kept = this.tokens.slice(from, to).filter((t, n) =>
      !this.used.has(from + n) && t.kind !== "mark" && !words.fillerWords.has(t.key)
    );
    return joinWords(kept);
  }
}
